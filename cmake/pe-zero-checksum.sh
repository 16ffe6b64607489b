#!/bin/sh
# Sets a PE image's header checksum to 0. GNU ld 2.40 always computes one
# and has no switch to leave it out; the checksum matters only for drivers
# and boot-time images, so the executable carries none.
set -eu
f=$1
lfanew=$(od -An -t u4 -j 60 -N 4 "$f" | tr -d ' ')
sig=$(od -An -t x1 -j "$lfanew" -N 4 "$f" | tr -d ' ')
[ "$sig" = 50450000 ] || { echo "pe-zero-checksum: $f is not a PE image" >&2; exit 1; }
# The optional header starts 24 bytes after the signature; the checksum is
# its field at offset 64, for PE32 and PE32+ alike.
printf '\000\000\000\000' | dd of="$f" bs=1 seek=$((lfanew + 88)) count=4 conv=notrunc status=none
