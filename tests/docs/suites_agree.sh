#!/usr/bin/env bash
# The tables of suites in the READMEs name the suites that ./run-tests --help lists, in its
# order, each with the very packages it says the suite needs (the last text between backticks in
# the table's last column).
#   suites_agree.sh RUN_TESTS README...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 any "RUN_TESTS README..." $#
run_tests=$1
shift
# One "suite: packages" line a suite, from the help's pairs of lines: the suite and what it
# checks, then its needs.
from_help=$("$run_tests" --help | awk '
    /^  [a-z]/ { suite = $1 }
    /^  +needs / && suite != "" { sub(/^ +needs /, ""); print suite ": " $0; suite = "" }')
[ -n "$from_help" ] || {
    complain "$run_tests --help lists no suite"
    exit 1
}
status=0
for readme in "$@"; do
    # The rows whose first cell is a suite's name in backticks.
    from_table=$(awk -F'|' '
        $2 ~ /^ `[a-z]+` $/ {
            suite = $2; gsub(/[ `]/, "", suite)
            cell = $(NF - 1); packages = ""
            while (match(cell, /`[^`]*`/)) {
                packages = substr(cell, RSTART + 1, RLENGTH - 2)
                cell = substr(cell, RSTART + RLENGTH)
            }
            print suite ": " packages
        }' "$readme")
    if [ "$from_table" != "$from_help" ]; then
        echo "${readme##*/}: its table of suites is not what $run_tests --help says (< help, > table):" >&2
        diff <(echo "$from_help") <(echo "$from_table") >&2 || true
        status=1
    fi
done
exit "$status"
