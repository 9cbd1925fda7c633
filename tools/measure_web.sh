#!/bin/sh
# The web figures of docs/performance.md in one run: the native window's
# CPU at the menu and in play (tools/measure_window.sh, the reference), then
# the page in headless Chromium (tools/measure_web.mjs: load time, sizes,
# CPU of all the browser's processes at the title, in play and with sound,
# beside a floor page).
#
#   tools/measure_web.sh [-b BUILD] [-w WEBBUILD] [-s SECONDS] [-r RUNS]
#
#   -b BUILD     the native build folder holding `wumple` (default: build)
#   -w WEBBUILD  the web build folder (default: build-web)
#   -s SECONDS   length of each measured phase (default: 10)
#   -r RUNS      runs of each page phase (default: 3)
#
# Needs what tools/measure_window.sh needs, Debian's chromium, and the web
# tests' npm packages (cd tests/web && npm ci).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
web=$here/build-web
seconds=10
runs=3
while getopts b:w:s:r: opt; do
  case $opt in
    b) build=$OPTARG ;;
    w) web=$OPTARG ;;
    s) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done
[ -d "$here/tests/web/node_modules/puppeteer-core" ] || { echo "no puppeteer-core: cd tests/web && npm ci" >&2; exit 2; }

echo "== the native window (reference)"
"$here/tools/measure_window.sh" -b "$build" -s "$seconds" | grep -E '^(menu|standing|walking) '
echo "== the page"
node "$here/tools/measure_web.mjs" --site "$web/site" --seconds "$seconds" --runs "$runs"
