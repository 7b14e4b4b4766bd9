#!/usr/bin/env bash
# The page's suite: the end-to-end table against the WebAssembly module under node, byte for
# byte, and the page's help against the module's usage screen; then the page itself in headless Chromium (tests/web/browser_test.js), opened from disk:
#   run_cases.sh WRITE_CASES BUILD_DIR WORK_DIR
# BUILD_DIR is the web preset's, with zurvodat.wasm and zurvodat.html. The browser's
# screenshots are left in WORK_DIR/browser/, to be looked at.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: run_cases.sh WRITE_CASES BUILD_DIR WORK_DIR" >&2
    exit 2
fi
write_cases=$1
build=$2
work=$3
here=$(dirname "$0")
# Limits for a module or a browser that stops answering; the runs themselves take seconds.
node_limit=60
browser_limit=300

rm -rf "$work"
"$write_cases" "$work/cases"
timeout "$node_limit" node "$here/run_cases.js" "$build/zurvodat.wasm" "$work/cases" || {
    echo "FAIL web: the module's runs under node did not finish (status $?)"
    exit 1
}
"$here/../e2e/check_cases.sh" "$work/cases" wasm
timeout "$node_limit" node "$here/help_test.js" "$build/zurvodat.wasm"
timeout -k 10 "$browser_limit" node "$here/browser_test.js" "${CHROMIUM:-chromium}" \
    "$build/zurvodat.html" "$work/cases" "$work/browser"
echo "web: screenshots in $work/browser/"
