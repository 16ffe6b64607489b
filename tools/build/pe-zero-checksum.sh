#!/bin/sh
# Post-link fix-ups of a PE image that GNU ld 2.40 has no switch for:
# - the header checksum is set to 0: ld always computes one, and it matters
#   only for drivers and boot-time images;
# - the three obsolete "stripped" image flags (line numbers, local symbols,
#   debug information) that ld sets on a stripped image are cleared, so
#   that the image flags say no more than what the image is.
set -eu
f=$1
lfanew=$(od -An -t u4 -j 60 -N 4 "$f" | tr -d ' ')
sig=$(od -An -t x1 -j "$lfanew" -N 4 "$f" | tr -d ' ')
[ "$sig" = 50450000 ] || { echo "pe-zero-checksum: $f is not a PE image" >&2; exit 1; }
# The file header's characteristics are its field at offset 18, 4 bytes
# after the signature: 0x0004 line numbers, 0x0008 local symbols, 0x0200
# debug information stripped.
at=$((lfanew + 4 + 18))
flags=$(od -An -t u2 -j "$at" -N 2 "$f" | tr -d ' ')
flags=$((flags & ~0x020C))
printf "\\$(printf %03o $((flags & 255)))\\$(printf %03o $((flags >> 8)))" |
  dd of="$f" bs=1 seek="$at" count=2 conv=notrunc status=none
# The optional header starts 24 bytes after the signature; the checksum is
# its field at offset 64, for PE32 and PE32+ alike.
printf '\000\000\000\000' | dd of="$f" bs=1 seek=$((lfanew + 88)) count=4 conv=notrunc status=none
