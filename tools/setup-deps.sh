#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root).
#   tools/setup-deps.sh app     the Linux application
#   tools/setup-deps.sh tests   everything the test suites use (default)
set -euo pipefail
what=${1:-tests}

app_pkgs=(g++ cmake make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev
  libssl-dev nlohmann-json3-dev libpng-dev xvfb xauth openbox xdotool x11-utils imagemagick)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev chromium
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 python3-pefile
  dbus-x11 valgrind dpkg-dev)

pkgs=("${app_pkgs[@]}")
[ "$what" = tests ] && pkgs+=("${test_pkgs[@]}")
# Node.js may come from elsewhere with npm inside it; Debian's packages otherwise.
if [ "$what" = tests ] && ! command -v npm >/dev/null; then pkgs+=(nodejs npm); fi

# The Windows build compiles libbrotli's decoder from Debian's source package.
if [ "$what" = tests ] && [ ! -f /etc/apt/sources.list.d/debian-src.sources ]; then
  cat > /etc/apt/sources.list.d/debian-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup-deps: missing packages (${missing[*]}); run as root" >&2
    exit 1
  fi
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup-deps: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi
echo "setup-deps: ready ($what)"
