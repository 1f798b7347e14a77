# Sourced by the other scripts: finds the dependency cache that scripts/setup fills.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${SABLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sablon}

# ensure_setup [windows]: the Linux build's set-up, and with "windows" the Windows build's as well.
ensure_setup() {
  "$root/scripts/setup" "$@"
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
# program at once with a failing status, and with a colour emoji font that Wine can draw standing in for
# the system's emoji family (Wine's own text services draw none of Debian's).
make_wine_prefix() {
  local prefix=$1 attempt
  if [ ! -f "$prefix/.ready" ]; then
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
        break
      fi
      echo "Wine could not make its prefix (try $attempt of 3):" >&2
      tail -5 "$prefix.log" >&2
      WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
    done
    [ -f "$prefix/.ready" ] || return 1
  fi
  add_wine_colour_emoji_font "$prefix"
}

# wine_prefix_ready DIR: whether the prefix is made and holds the current colour emoji font.
wine_prefix_ready() {
  [ -f "$1/.ready" ] && [ "$(cat "$1/.colour-emoji" 2>/dev/null)" = "$(wine_colour_emoji_version)" ]
}
wine_colour_emoji_version() { sha256sum "$root/scripts/wine-colour-emoji-font" | cut -c1-16; }

# add_wine_colour_emoji_font DIR: the prefix's Fonts folder gets the colour emoji font that is built
# once into the cache, and the registry names it in place of "Segoe UI Emoji". Done once a prefix for
# each version of the font's script. The prefix's server is let end afterwards, as after the prefix is
# made, so that the programs that follow start it afresh, on their display when they have one.
add_wine_colour_emoji_font() {
  local prefix=$1 version font
  version=$(wine_colour_emoji_version)
  font=$cache/wine-colour-emoji-layers-$version.ttf
  [ "$(cat "$prefix/.colour-emoji" 2>/dev/null)" = "$version" ] && return 0
  if [ ! -f "$font" ]; then
    "$root/scripts/wine-colour-emoji-font" "$font.tmp" && mv "$font.tmp" "$font" ||
      { echo "The colour emoji font for Wine could not be built." >&2; return 1; }
  fi
  cp "$font" "$prefix/drive_c/windows/Fonts/colour-emoji-layers.ttf" &&
    WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 reg add \
      'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Colour Emoji Layers (TrueType)' \
      /t REG_SZ /d colour-emoji-layers.ttf /f >/dev/null 2>&1 &&
    WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' \
      /v 'Segoe UI Emoji' /t REG_SZ /d 'Colour Emoji Layers' /f >/dev/null 2>&1 ||
    { echo "The colour emoji font could not be put in the Wine prefix $prefix." >&2; return 1; }
  # A server kept up by hand for the prefix does not end; it is not waited for long.
  WINEPREFIX=$prefix timeout 60 /usr/lib/wine/wineserver -w || true
  echo "$version" >"$prefix/.colour-emoji"
}
