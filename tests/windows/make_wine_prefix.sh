#!/bin/sh
# Makes the Wine prefix a test run shares, once: make_wine_prefix.sh DIR.
# A prefix made before is kept (wineboot takes about 20 s the first time).
# The prefix has no audio driver: the test machines have no sound device,
# and DirectSound then fails cleanly, as on a Windows machine without one.
set -eu
prefix=$1
[ -f "$prefix/.cube-ready" ] && exit 0
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix" WINEDEBUG=-all
unset DISPLAY
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
"$wine" wineboot -i
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver
"$server" -w
touch "$prefix/.cube-ready"
