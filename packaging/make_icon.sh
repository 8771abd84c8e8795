#!/usr/bin/env bash
# Makes the desktop icons, packaging/icons/cube-demo-{48,256}.png, from the
# demo's own picture: pass 368 of the capture (the cube turned to show three
# faces), cut to the square around the cube and scaled with ffmpeg.
#
# Usage: packaging/make_icon.sh [BUILD_DIR]   (default build/release; it must
# hold bin/cube_capture and the AVI module beside it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
capture=$build/bin/cube_capture
[[ -x $capture ]] || { echo "make_icon.sh: $capture missing; build first (scripts/build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$capture" --frames 368 --every 368 --out shots >/dev/null)
# The cube stays within the 340 x 340 pixels around (325, 235) in the 640 x 480
# picture, clear of the frame-rate text in the upper left corner.
for size in 48 256; do
    ffmpeg -hide_banner -loglevel error -y -i "$work/shots/pass-000368.png" \
        -vf "crop=340:340:155:65,scale=$size:$size:flags=lanczos" \
        -flags +bitexact "$root/packaging/icons/cube-demo-$size.png"
done
echo "make_icon.sh: wrote packaging/icons/cube-demo-48.png and cube-demo-256.png"
