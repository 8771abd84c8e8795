#!/bin/sh
# Runs a Windows program under Wine in the test run's prefix, on an Xvfb of
# its own (xvfb-run): wine_run.sh PROGRAM [ARGUMENT...]
# The prefix is CUBE_WINE_PREFIX (made by make_wine_prefix.sh); Wine's own
# messages are left out (WINEDEBUG=-all). Afterwards every process of the
# prefix is ended, Wine's desktop process among them, which belongs to the
# X server the program ran on: the next program starts afresh on its own.
set -eu
export WINEPREFIX="${CUBE_WINE_PREFIX:?CUBE_WINE_PREFIX names the Wine prefix}"
export WINEDEBUG=-all
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '"$1" "$2" -k 2>/dev/null; shift; exec "$@"' \
  _ "$server" "$wine" "$@" || status=$?
"$server" -k 2>/dev/null || true
exit "$status"
