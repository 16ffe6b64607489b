#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root).
#   tools/setup-deps.sh app     the Linux application
#   tools/setup-deps.sh tests   everything the test suites use (default)
set -euo pipefail
what=${1:-tests}

# The session the application runs in has a session bus (dbus-daemon) that
# starts the accessibility bus (at-spi2-core) when the toolkit asks for it,
# as on a desktop.
app_pkgs=(g++ cmake make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev
  libssl-dev nlohmann-json3-dev libpng-dev xvfb openbox xdotool x11-utils imagemagick dbus-daemon at-spi2-core)
# wine puts wine and wineserver on the PATH; wine64 alone has neither.
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev chromium
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 python3 python3-pefile
  dbus-x11 valgrind dpkg-dev)

pkgs=("${app_pkgs[@]}")
[ "$what" = tests ] && pkgs+=("${test_pkgs[@]}")
# Node.js may come from elsewhere with npm inside it; Debian's packages otherwise.
if [ "$what" = tests ] && ! command -v npm >/dev/null; then pkgs+=(nodejs npm); fi

# The Windows build compiles libbrotli's decoder from Debian's source package,
# fetched from the same mirrors as the machine's binary packages: every "deb"
# entry of apt's own lists (deb822 files and one-line entries) again as
# "deb-src". Entries that list "deb-src" already are left to themselves.
src_list=/etc/apt/sources.list.d/debian-src.sources
source_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$f" ] && [ "$f" != "$src_list" ]; then sed '/^[[:space:]]*#/d' "$f"; echo; fi
  done | awk '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && types !~ /deb-src/ && tolower(enabled) != "no" && uris != "")
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n", uris, suites, comps, keep
      types = enabled = uris = suites = comps = keep = ""; field = ""
    }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (field == "signed-by") keep = keep $0 "\n"; next }
    {
      field = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "enabled") enabled = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") comps = value
      else if (field == "signed-by" || field == "trusted") keep = keep substr($0, 1, index($0, ":")) " " value "\n"
    }
    END { flush() }'
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$f" ]; then sed 's/#.*//' "$f"; fi
  done | awk '
    $1 == "deb" {
      keep = ""; i = 2
      if ($2 ~ /^\[/) {  # [options]: the key (or trust) carries over, architectures do not
        for (; i <= NF; i++) {
          o = $i; gsub(/[][]/, "", o)
          if (o ~ /^signed-by=/) keep = keep "Signed-By: " substr(o, 11) "\n"
          if (o ~ /^trusted=/) keep = keep "Trusted: " substr(o, 9) "\n"
          if ($i ~ /\]$/) { i++; break }
        }
      }
      comps = ""
      for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n", $i, $(i + 1), comps, keep
    }'
}
if [ "$what" = tests ]; then
  entries=$(source_entries)
  if [ -z "$entries" ] && ! grep -qs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
    echo "setup-deps: apt has no package source to take a deb-src entry from" >&2
    exit 1
  fi
  if [ "$entries" != "$(cat "$src_list" 2>/dev/null)" ]; then
    if [ "$(id -u)" != 0 ]; then
      echo "setup-deps: $src_list needs the source entries; run as root" >&2
      exit 1
    fi
    if [ -n "$entries" ]; then printf '%s\n' "$entries" >"$src_list"; else rm -f "$src_list"; fi
    need_update=1
  fi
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
