#!/usr/bin/env bash
# What the runners lean on the shared plumbing for, where a fault would pass unseen: a table that
# is missing, empty or not matched fails; rm -rf refuses paths outside the build tree and the
# temporary folder; a stuck run is stopped and named; a runner that is ended ends what it started.
set -uo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
on_exit "remove_tree '$scratch'"
failures=0
expect() { # what, command...: passes when the command succeeds
    if "${@:2}"; then
        echo "ok   $1"
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}
fails() { ! "$@" >/dev/null 2>&1; }
quietly() { "$@" >/dev/null; }

# A table of one case, as write_cases lays it out, that its runner got right.
mkdir -p "$scratch/table/C01" "$scratch/empty" "$scratch/no_table"
printf 'C01 convert\n' >"$scratch/table/index.txt"
printf 'row\r\n' | tee "$scratch/table/C01/out.bin" >"$scratch/table/C01/GOTOUT.BIN"
: >"$scratch/table/C01/err.bin"
: >"$scratch/table/C01/GOTERR.BIN"
echo 0 >"$scratch/table/C01/status.txt"
printf '0 \r\n' >"$scratch/table/C01/GOTST.TXT"
: >"$scratch/empty/index.txt"
check_cases=$here/../e2e/check_cases.sh
expect "a table that matches passes" quietly "$check_cases" "$scratch/table"
expect "a missing table fails" fails "$check_cases" "$scratch/no_table"
expect "an empty table fails" fails "$check_cases" "$scratch/empty"
echo 1 >"$scratch/table/C01/GOTST.TXT"
expect "another status fails" fails "$check_cases" "$scratch/table"

# The guard's decisions, with rm replaced by a note of what it was asked to remove: however
# broken the guard, this test removes nothing.
asked=()
# shellcheck disable=SC2317 # called by remove_tree in place of the real rm
rm() { asked+=("$*"); }
refused() { # path
    asked=()
    ! remove_tree "$1" 2>/dev/null && [ ${#asked[@]} -eq 0 ]
}
removed() { # path
    asked=()
    remove_tree "$1" && [ "${asked[*]}" = "-rf -- $1" ]
}
for path in "" / "$top_of_tree" "$top_of_tree/tests" "$top_of_tree/build/../tests" \
    "$top_of_tree/build" "${TMPDIR:-/tmp}" "${TMPDIR:-/tmp}/.."; do
    expect "remove_tree refuses '$path'" refused "$path"
done
for path in "$top_of_tree/build/cases" "$scratch/cases"; do
    expect "remove_tree removes '$path'" removed "$path"
done
# A tree that lies in the temporary folder (a clone made there) is no less refused.
for path in "$top_of_tree" "$top_of_tree/tests"; do
    TMPDIR=$(dirname "$top_of_tree") expect "remove_tree refuses '$path' in a temporary folder" \
        refused "$path"
done
TMPDIR=$(dirname "$top_of_tree") expect "remove_tree removes the build folder's contents there" \
    removed "$top_of_tree/build/cases"
unset -f rm

stuck() {
    local status=0
    bounded 1 "the stuck case" sleep 60 2>"$scratch/stuck.err" || status=$?
    [ "$status" -eq 124 ] && grep -q "the stuck case: not done within 1 s" "$scratch/stuck.err"
}
expect "a stuck run is stopped and named" stuck
expect "wait_until gives up" fails wait_until 1 false

# A runner ended by a signal ends what it started in the background.
ended_with_its_runner() {
    local runner child
    bash -c '. "$1"; start_bounded 60 sleep 60; echo "$last_started"; wait' _ "$here/common.sh" \
        >"$scratch/started" &
    runner=$!
    wait_until 10 test -s "$scratch/started" || return 1
    child=$(pgrep -P "$(cat "$scratch/started")")
    [ -n "$child" ] || return 1
    kill -TERM "$runner"
    wait "$runner"
    wait_until 20 fails kill -0 "$child"
}
expect "a runner ended by TERM ends what it started" ended_with_its_runner

[ "$failures" -eq 0 ]
