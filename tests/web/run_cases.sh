#!/usr/bin/env bash
# The page's suite: the end-to-end table against the WebAssembly module under node, byte for
# byte, the page's modules case by case, the page's help against the module's usage screen, the
# sheet and its zip read back (tests/web/sheet_test.js), the plot's windows, axis and drawing
# (tests/web/plot_test.js), and the merge of several uploads against
# a simulated device; then the page itself in headless Chromium (tests/web/browser_test.js),
# opened from disk:
#   run_cases.sh WRITE_CASES BUILD_DIR WORK_DIR
# BUILD_DIR is the web preset's, with zurvodat.wasm and zurvodat.html. The merge's scenario
# files are left in WORK_DIR/merge/ (their index.json says what each expects), the browser's
# screenshots in WORK_DIR/browser/, to be looked at.
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 3 "WRITE_CASES BUILD_DIR WORK_DIR" $#
write_cases=$1
build=$2
work=$3
here=$(dirname "$0")
# Limits for a module or a browser that stops answering; the runs themselves take seconds.
node_limit=60
browser_limit=300

remove_tree "$work"
"$write_cases" "$work/cases"
require_table "$work/cases"
bounded "$node_limit" "the module's runs under node" \
    node "$here/run_cases.js" "$build/zurvodat.wasm" "$work/cases" </dev/null || {
    echo "FAIL web: the module's runs under node did not finish (status $?)"
    exit 1
}
check_table "$work/cases" wasm
bounded "$node_limit" "the page's modules under node" \
    node "$here/module_test.js" "$build/zurvodat.wasm" "$work/cases" </dev/null
bounded "$node_limit" "the page's help under node" \
    node "$here/help_test.js" "$build/zurvodat.wasm" </dev/null
bounded "$node_limit" "the sheet under node" node "$here/sheet_test.js" </dev/null
bounded "$node_limit" "the plot under node" node "$here/plot_test.js" </dev/null
bounded "$node_limit" "the merge of uploads under node" \
    node "$here/merge_test.js" "$build/zurvodat.wasm" </dev/null
# The merge's scenarios as files, for the page to be driven with.
bounded "$node_limit" "the merge's scenario files" \
    node "$here/device.js" "$build/zurvodat.wasm" "$work/merge" </dev/null
bounded "$browser_limit" "the page in Chromium" node "$here/browser_test.js" \
    "${CHROMIUM:-chromium}" "$build/zurvodat.html" "$work/cases" "$work/merge" "$work/browser" </dev/null
echo "web: screenshots in $work/browser/"
