#!/bin/sh
# Installs the locked test dependencies and runs the page tests in Debian's
# Chromium (/usr/bin/chromium). playwright-core brings no browser of its own
# and downloads none.
set -eu
cd "$(dirname "$0")"
if [ ! -x /usr/bin/chromium ]; then
    echo "run.sh: /usr/bin/chromium is missing (apt-get install chromium)" >&2
    exit 1
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
exec node --test ./*.test.mjs
