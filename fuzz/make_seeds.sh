#!/usr/bin/env bash
# Remakes the seed corpora in fuzz/corpus: small AVI files in several codecs
# (made with assets/make_clip.sh, so ffmpeg is needed) and index layouts, the
# head of the embedded clip, and packed DIBs. The files are committed; run
# this only to change them.
#
# Usage: fuzz/make_seeds.sh [BUILD_DIR]   (default build-fuzz: where
#        fuzz_seed_maker is built; scripts/fuzz builds it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build-fuzz}
avi=$here/corpus/avi
dib=$here/corpus/dib

[[ -x $build/bin/fuzz_seed_maker ]] || cmake --build "$build" --target fuzz_seed_maker >/dev/null
mkdir -p "$avi" "$dib"
rm -f "$avi"/* "$dib"/*

# Uncompressed files: every index layout; packed DIBs of every depth;
# streams of placeholder pictures (regression inputs).
"$build/bin/fuzz_seed_maker" "$avi" "$dib" "$here/regression"

# Five frames of each codec the module decodes, without audio.
for codec in xvid xvid-bframes mpeg4-bframes h264 mjpeg; do
    bash "$root/assets/make_clip.sh" --codec "$codec" --frames 5 --no-audio --no-check "$avi/$codec-5-frames.avi"
done

# The embedded clip's header and first chunks, cut off mid-chunk: XVID with
# its audio stream, no index.
head -c 12000 "$root/assets/clip.avi" > "$avi/clip-head-cut.avi"

# Regression inputs: pictures 2 pixels wide, which libswscale converted to
# 32 bits by writing past the end of the frame buffer.
for codec in "xvid libxvid -vtag XVID -pix_fmt yuv420p" "mjpeg mjpeg -vtag MJPG -pix_fmt yuvj420p"; do
    set -- $codec
    name=$1
    shift
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=2x100:r=15" -frames:v 10 -c:v "$@" \
        -threads 1 -fflags +bitexact -flags:v +bitexact -f avi "$here/regression/$name-2x100-asked-for-32-bits.avi"
done

ls -l "$avi" "$dib"
