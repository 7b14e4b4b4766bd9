#!/usr/bin/env bash
# The page's suite: the page itself in headless Chromium (tests/web/browser_test.js), opened from
# disk; then, under node's test runner, the end-to-end table against the WebAssembly module, byte
# for byte, the page's modules case by case, the page's help against the module's usage screen,
# the page's texts in both languages, the sheet and its zip read back, the plot's windows, axis
# and drawing, and the merge of several uploads against a simulated device:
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
here=$(cd "$(dirname "$0")" && pwd)
# Limits for a module or a browser that stops answering; the runs themselves take seconds. A
# node test that stops answering fails with its name within its own limit, well inside the
# limit of the whole run.
node_limit=60
test_limit_ms=20000
browser_limit=300

remove_tree "$work"
"$write_cases" "$work/cases"
require_table "$work/cases"
# Every part runs whatever another found, so that one failure hides none of the rest; a part
# that fails is named, whether or not it said why.
failed=0
part() { # seconds, what it is, command...
    bounded "$@" </dev/null && return 0
    echo "FAIL web: $2 (status $?)"
    failed=1
}
# The merge's scenarios as files, for the page to be driven with.
part "$node_limit" "the merge's scenario files" \
    node "$here/device.js" "$build/zurvodat.wasm" "$work/merge"
part "$browser_limit" "the page in Chromium" node "$here/browser_test.js" \
    "${CHROMIUM:-chromium}" "$build/zurvodat.html" "$work/cases" "$work/merge" "$work/browser"
echo "web: screenshots in $work/browser/"
# Last, so that the log ends with the test runner's summary (tests/web/node_report.js tells each
# test in the form run-tests reads). node --test gives its files no arguments: they find the
# module and the table in the environment.
part "$node_limit" "the module and the page's modules under node" \
    env ZURVODAT_WASM="$build/zurvodat.wasm" ZURVODAT_CASES="$work/cases" \
    node --test --test-reporter="$here/node_report.js" --test-timeout="$test_limit_ms" \
    "$here/run_cases.js" "$here/module_test.js" "$here/help_test.js" "$here/texts_test.js" \
    "$here/sheet_test.js" "$here/plot_test.js" "$here/merge_test.js" "$here/read_files_test.js"
exit "$failed"
