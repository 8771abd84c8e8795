#!/bin/sh
# Makes a Windows icon file of PNG pictures, each kept whole as one of its
# images (the form Windows Vista and later read): make_ico.sh OUT.ico PNG...
set -eu
out=$1
shift

# Little-endian bytes of a number, as printf escapes: le VALUE BYTES.
le() {
  value=$1 bytes=$2 text=""
  while [ "$bytes" -gt 0 ]; do
    text="$text$(printf '\\%03o' $((value & 255)))"
    value=$((value >> 8))
    bytes=$((bytes - 1))
  done
  printf "$text"
}

# A PNG's width or height, read big-endian from its header: dimension FILE OFFSET.
dimension() { od -An -tu1 -j"$2" -N4 "$1" | awk '{ print ($1 * 16777216) + ($2 * 65536) + ($3 * 256) + $4 }'; }

count=$#
offset=$((6 + 16 * count))
{
  le 0 2; le 1 2; le "$count" 2
  for png in "$@"; do
    width=$(dimension "$png" 16) height=$(dimension "$png" 20)
    size=$(wc -c < "$png")
    # 256 pixels are written as 0.
    le $((width & 255)) 1; le $((height & 255)) 1; le 0 1; le 0 1; le 1 2; le 32 2
    le "$size" 4; le "$offset" 4
    offset=$((offset + size))
  done
  for png in "$@"; do cat "$png"; done
} > "$out"
