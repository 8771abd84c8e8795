#!/bin/sh
# Writes a module-definition file that names every function an import
# library imports from its DLL: export_list.sh NM LIBRARY DLL UNDERSCORE.
# UNDERSCORE 1: the library's names carry the leading underscore of 32-bit
# Windows, which the definition file leaves out.
set -eu
nm=$1 library=$2 dll=$3 underscore=$4
echo "LIBRARY $dll"
echo "EXPORTS"
"$nm" -g --defined-only "$library" | awk -v strip="$underscore" '
  $2 == "T" && $3 !~ /^_*_imp_/ {
    name = $3
    if (strip == 1) sub(/^_/, "", name)
    print "  " name
  }' | sort -u
