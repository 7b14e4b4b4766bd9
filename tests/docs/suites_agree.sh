#!/usr/bin/env bash
# The tables of suites in the READMEs name the suites that ./run-tests --help lists, in its
# order, each with the very packages it says the suite needs (the last text between backticks in
# the table's last column), which are those that ./run-tests --needs SUITE prints beside what
# every suite needs (the first suite's first lines, which the help names too).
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
# The same from --needs, each suite's packages after the ones that every suite needs.
every_suite=$("$run_tests" --help | sed -n 's/^(each needs \(.*\), and the Debian packages named):$/\1/p')
from_needs=$(while read -r suite _; do
    packages=$("$run_tests" --needs "${suite%:}" | tr '\n' ' ')
    echo "$suite ${packages#"$every_suite "}"
done <<<"$from_help" | sed 's/ $//')
if [ -z "$every_suite" ] || [ "$from_needs" != "$from_help" ]; then
    echo "$run_tests --needs is not what its --help says (< help, > needs):" >&2
    diff <(echo "$from_help") <(echo "$from_needs") >&2 || true
    status=1
fi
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
