#!/usr/bin/env bash
# Makes the demo's clip, assets/clip.avi, with the ffmpeg command-line tool,
# and checks the result with avi_clip_check (built from tests/avifile).
#
# Every frame shows a drifting colour plasma, its own frame number in digits
# and the same number as a row of black/white blocks that survives
# compression (read back by tests/avifile/frame_number.h):
#   a black band at y 96..127; ten 12 x 24 px cells at x = 4 + 12 c, y 100..123;
#   cell 0 is always white (guard), cells 1..9 are bits 8..0 of the frame number.
#
# Usage: make_clip.sh [--codec NAME] [--frames N] [--no-audio] [--no-check] [OUT]
#   --codec   xvid (default: the demo clip), xvid-bframes (packed B-frames),
#             mpeg4-bframes (DX50, unpacked B-frames), h264, mjpeg, raw24
#   --frames  number of video frames (default 375)
#   OUT       output file (default: clip.avi beside this script)
# The check runs for the default clip only; it needs avi_clip_check, found in
# $CLIP_CHECK or in <repo>/build*/bin.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
codec=xvid
frames=375
audio=1
check=1
out="$here/clip.avi"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --codec) codec=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --no-audio) audio=0; shift ;;
        --no-check) check=0; shift ;;
        -*) echo "make_clip.sh: unknown option $1" >&2; exit 2 ;;
        *) out=$1; shift ;;
    esac
done
[[ "$codec" == xvid && "$frames" == 375 && "$audio" == 1 ]] || check=0

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[[ -r $font ]] || { echo "make_clip.sh: $font missing (fonts-dejavu-core)" >&2; exit 1; }

# Plasma: three moving interference patterns, one per colour channel.
plasma="geq=r='128+90*sin(hypot(X-64-30*sin(T*0.9),Y-40)/7-T*2.1)+30*sin(X/11+T)'"
plasma+=":g='128+90*sin(hypot(X-20,Y-64-30*cos(T*0.7))/9+T*1.7)+30*sin(Y/13-T*0.8)'"
plasma+=":b='128+90*sin((X+Y)/15+T*1.3)*cos((X-Y)/17-T*0.6)+30*sin(T*0.5)'"

graph="color=c=black:s=128x128:r=15,format=gbrp,$plasma,format=yuv420p"
graph+=",drawtext=fontfile=$font:text='%{frame_num}':fontsize=40:fontcolor=white"
graph+=":borderw=3:bordercolor=black:x=(w-text_w)/2:y=24"
graph+=",drawbox=x=0:y=96:w=128:h=32:color=black:t=fill"
graph+=",drawbox=x=4:y=100:w=12:h=24:color=white:t=fill"
for bit in 8 7 6 5 4 3 2 1 0; do
    x=$((4 + 12 * (9 - bit)))
    graph+=",drawbox=x=$x:y=100:w=12:h=24:color=white:t=fill:enable='gt(bitand(n\\,$((1 << bit)))\\,0)'"
done

video=()
case "$codec" in
    xvid) video=(-c:v libxvid -vtag XVID -b:v 370k -qmin 1 -g 300 -bf 0) ;;
    xvid-bframes) video=(-c:v libxvid -vtag XVID -b:v 330k -g 25 -bf 2 -bsf:v setts=ts=N) ;;
    mpeg4-bframes) video=(-c:v mpeg4 -vtag DX50 -q:v 4 -g 25 -bf 2) ;;
    h264) video=(-c:v libx264 -vtag H264 -preset fast -crf 20 -g 25 -bf 2 -pix_fmt yuv420p) ;;
    mjpeg) video=(-c:v mjpeg -vtag MJPG -q:v 3 -pix_fmt yuvj420p) ;;
    raw24) video=(-c:v rawvideo -pix_fmt bgr24) ;;
    *) echo "make_clip.sh: unknown codec $codec" >&2; exit 2 ;;
esac

inputs=(-f lavfi -i "$graph")
maps=(-map 0:v)
if [[ $audio == 1 ]]; then
    # A soft open fifth, slowly beating.
    tone="aevalsrc='0.12*sin(2*PI*220*t)*(0.8+0.2*sin(2*PI*0.25*t))|0.12*sin(2*PI*330*t)*(0.8+0.2*cos(2*PI*0.2*t))'"
    inputs+=(-f lavfi -i "$tone:s=44100:d=25")
    maps+=(-map 1:a -c:a libmp3lame -b:a 96k -ar 44100 -ac 2)
fi

# With an MP3 stream, ffmpeg's AVI muxer shifts negative time stamps and
# writes an empty video chunk at frame 1 unless they are left alone.
tmp="$out.tmp.avi"
ffmpeg -hide_banner -loglevel error -y -threads 1 "${inputs[@]}" "${maps[@]}" \
    -frames:v "$frames" "${video[@]}" -threads 1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    -avoid_negative_ts disabled -f avi "$tmp"
mv -f "$tmp" "$out"

if [[ $check == 1 ]]; then
    checker=${CLIP_CHECK:-}
    if [[ -z $checker ]]; then
        for candidate in "$here"/../build*/bin/avi_clip_check; do
            [[ -x $candidate ]] && { checker=$candidate; break; }
        done
    fi
    if [[ -z $checker || ! -x $checker ]]; then
        echo "make_clip.sh: build avi_clip_check first (or set CLIP_CHECK)" >&2
        exit 1
    fi
    "$checker" "$out"
fi
