# Sourced by the other scripts: finds the dependency cache that scripts/setup fills.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${SABLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sablon}

ensure_setup() {
  "$root/scripts/setup"
  # shellcheck disable=SC1091
  . "$cache/env.sh"
  export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
}

# configure_and_build PRESET [TARGET...]
configure_and_build() {
  local preset=$1
  shift
  if [ ! -f "$root/build/$preset/build.ninja" ]; then
    cmake --preset "$preset" -S "$root" >/dev/null || return 1
  fi
  local jobs=${SABLON_JOBS:-$(nproc)}
  if [ $# -gt 0 ]; then
    cmake --build "$root/build/$preset" -j"$jobs" --target "$@"
  else
    cmake --build "$root/build/$preset" -j"$jobs"
  fi
}
