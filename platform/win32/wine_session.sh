# Sourced by the Windows test scripts: a Wine session of their own for the Windows program.
#
# selvane_wine_start sets up, in a new temporary folder that goes again at exit:
#   - the locale ja_JP.UTF-8, compiled there (LOCPATH), so that Wine takes code page 932 as the
#     ANSI code page and can write Japanese file names (the locale need not be installed);
#   - an X server (Xvfb) of its own, with DISPLAY set to it;
#   - a fresh Wine prefix (WINEPREFIX) whose windows Wine places and decorates itself, as no
#     window manager runs: Windows' own captions and close buttons, no waits for one.
# SELVANE_WINE is then the Wine launcher. Processes started by this script are ended at exit.

selvane_wine_launcher() {
  local candidate
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)" \
    "$(command -v wine 2>/dev/null)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      echo "$candidate"
      return 0
    fi
  done
  echo "wine_session: no Wine launcher (install wine64)" >&2
  return 1
}

selvane_wine_stop() {
  if [ -n "${SELVANE_WINESERVER:-}" ] && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    "$SELVANE_WINESERVER" -k 2>/dev/null || true
  fi
  if [ -n "${SELVANE_XVFB_PID:-}" ]; then
    kill "$SELVANE_XVFB_PID" 2>/dev/null || true
    wait "$SELVANE_XVFB_PID" 2>/dev/null || true
  fi
  if [ -n "${SELVANE_WINE_TMP:-}" ]; then
    rm -rf "$SELVANE_WINE_TMP"
  fi
}

selvane_wine_start() {
  SELVANE_WINE=$(selvane_wine_launcher)
  SELVANE_WINESERVER=$(dirname "$SELVANE_WINE")/wineserver
  [ -x "$SELVANE_WINESERVER" ] || SELVANE_WINESERVER=$(command -v wineserver)
  SELVANE_WINE_TMP=$(mktemp -d "${TMPDIR:-/tmp}/selvane-wine.XXXXXX")
  trap selvane_wine_stop EXIT

  mkdir -p "$SELVANE_WINE_TMP/locale"
  localedef -i ja_JP -f UTF-8 "$SELVANE_WINE_TMP/locale/ja_JP.UTF-8" 2>/dev/null ||
    [ -d "$SELVANE_WINE_TMP/locale/ja_JP.UTF-8" ] || {
    echo "wine_session: cannot compile the locale ja_JP.UTF-8 (package locales)" >&2
    return 1
  }
  export LOCPATH="$SELVANE_WINE_TMP/locale"
  # The shell itself may not take the new locale; the programs it starts do.
  { export LC_ALL=ja_JP.UTF-8; } 2>/dev/null

  local displayFile="$SELVANE_WINE_TMP/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayFile" >/dev/null 2>&1 &
  SELVANE_XVFB_PID=$!
  local tries=0
  until [ -s "$displayFile" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$SELVANE_XVFB_PID" 2>/dev/null; then
      echo "wine_session: Xvfb did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$displayFile")"

  export WINEPREFIX="$SELVANE_WINE_TMP/prefix"
  mkdir -p "$WINEPREFIX"
  export WINEDEBUG=-all
  # No Mono or Gecko: nothing of the program needs them, and their installers would ask.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # One server for the whole session, rather than one per program started.
  "$SELVANE_WINESERVER" -p
  "$SELVANE_WINE" wineboot -i >/dev/null 2>&1
  "$SELVANE_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$SELVANE_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  # Windows' Japanese fonts, in the nearest installed ones (fonts-ipafont-gothic), and Wine's own
  # font of caption buttons (fonts-wine) where the prefix lacks it.
  local face
  for face in 'ＭＳ Ｐゴシック=IPA Pゴシック' 'ＭＳ ゴシック=IPAゴシック' 'MS UI Gothic=IPA Pゴシック'; do
    "$SELVANE_WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" \
      /d "${face#*=}" /f >/dev/null 2>&1
  done
  if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
}
