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
  # A tree configured before the presets last changed takes their values again.
  if [ ! -f "$root/build/$preset/build.ninja" ] || [ "$root/CMakePresets.json" -nt "$root/build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" -S "$root" >/dev/null || return 1
  fi
  local jobs=${SABLON_JOBS:-$(nproc)}
  if [ $# -gt 0 ]; then
    cmake --build "$root/build/$preset" -j"$jobs" --target "$@"
  else
    cmake --build "$root/build/$preset" -j"$jobs"
  fi
}

# make_wine_prefix DIR: a Wine prefix made once, with the crash dialog off so that a fault ends the
# program at once with a failing status.
make_wine_prefix() {
  local prefix=$1 attempt
  [ -f "$prefix/.ready" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  # A first start on a loaded machine now and then fails on its own; a fresh prefix is tried again.
  for attempt in 1 2 3; do
    rm -rf "$prefix"
    if WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot -i \
         >"$prefix.log" 2>&1 &&
       WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' \
         /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$prefix.log" 2>&1; then
      WINEPREFIX=$prefix /usr/lib/wine/wineserver -w
      rm -f "$prefix.log"
      touch "$prefix/.ready"
      return 0
    fi
    echo "Wine could not make its prefix (try $attempt of 3):" >&2
    tail -5 "$prefix.log" >&2
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
  return 1
}
