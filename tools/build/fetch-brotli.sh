#!/usr/bin/env bash
# Fetches Debian's brotli source package into build/brotli/ so that the
# Windows cross build can compile the decoder from it (Debian ships no
# mingw-w64 build of libbrotli). Safe to run again: an unpacked tree is kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dest=$root/build/brotli
if [ -f "$dest/src/c/include/brotli/decode.h" ]; then
  echo "brotli source already in $dest/src"
  exit 0
fi
mkdir -p "$dest"
cd "$dest"
rm -rf src brotli-*/
# The newest version first, as apt picks it; then every other version the
# source lists know, newest first, for a mirror that lists a version (say of
# the security suite) without carrying its files.
fetch() {
  apt-get source --only-source brotli >>apt-source.log 2>&1 && return 0
  local v
  for v in $(apt-cache showsrc --only-source brotli 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u -r -V); do
    rm -rf brotli-*/ brotli_*
    apt-get source --only-source "brotli=$v" >>apt-source.log 2>&1 && return 0
  done
  return 1
}
: >apt-source.log
if ! fetch; then
  # deb-src lists may not have been fetched yet on a fresh machine.
  apt-get update >>apt-source.log 2>&1 || true
  fetch || {
    cat apt-source.log >&2
    echo "fetch-brotli: apt-get source brotli failed (is deb-src configured?)" >&2
    exit 1
  }
fi
tree=$(find . -maxdepth 1 -type d -name 'brotli-*' | head -n 1)
[ -n "$tree" ] && [ -f "$tree/c/include/brotli/decode.h" ] || { echo "fetch-brotli: unexpected source layout" >&2; exit 1; }
mv "$tree" src
echo "brotli source in $dest/src"
