#!/usr/bin/env bash
# The dos suite's runner, given a DOSBox that can't start (a stand-in that says it could not
# open its display and ends at once), must fail within a minute, having tried the key wait once
# more on a fresh display, and say so:
#   fails_fast.sh WRITE_CASES DOS_BUILD_DIR WORK_DIR
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 3 "WRITE_CASES DOS_BUILD_DIR WORK_DIR" $#
work=$3
limit=60
remove_tree "$work"
mkdir -p "$work/bin"
cat >"$work/bin/dosbox" <<'STAND_IN'
#!/bin/sh
echo "Exit to error: Can't init SDL Couldn't open X11 display" >&2
exit 1
STAND_IN
chmod +x "$work/bin/dosbox"
status=0
PATH=$work/bin:$PATH bounded "$limit" "the dos runner with a DOSBox that can't start" \
    "$(dirname "$0")/run_cases.sh" "$1" "$2" "$work/cases" >"$work/runner.log" 2>&1 || status=$?
problems=""
case $status in
0) problems+=" the runner passed;" ;;
124 | 137) problems+=" not ended within $limit s;" ;;
esac
grep -q "trying once more on a fresh display" "$work/runner.log" ||
    problems+=" no second try on a fresh display told;"
grep -q "Can't init SDL" "$work/runner.log" || problems+=" DOSBox's own output not shown;"
extras_label="dos, no DOSBox:"
extra_result fails_within_a_minute "$problems"
extras_summary
[ -z "$problems" ] || tail -n 30 "$work/runner.log"
[ -z "$problems" ]
