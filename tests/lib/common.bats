#!/usr/bin/env bats
# shellcheck shell=bats
# What the runners lean on the shared plumbing for, where a fault would pass unseen: a table that
# is missing, empty or not matched fails; rm -rf refuses paths outside the build tree and the
# temporary folder; a stuck run is stopped and named; a runner that is ended ends what it
# started; a check that lacks its tool fails under CI.

setup() {
    # The plumbing's own traps would take the place of the runner's, which reports the test.
    local runner_traps
    runner_traps=$(trap -p EXIT INT TERM)
    # shellcheck source=common.sh
    . "$BATS_TEST_DIRNAME/common.sh"
    eval "$runner_traps"
    scratch=$BATS_TEST_TMPDIR
    check_cases=$BATS_TEST_DIRNAME/../e2e/check_cases.sh
}

# A table of one case, as write_cases lays it out, that its runner got right.
lay_out_a_table() {
    mkdir -p "$scratch/table/C01"
    printf 'C01 convert\n' >"$scratch/table/index.txt"
    printf 'row\r\n' | tee "$scratch/table/C01/out.bin" >"$scratch/table/C01/GOTOUT.BIN"
    : >"$scratch/table/C01/err.bin"
    : >"$scratch/table/C01/GOTERR.BIN"
    echo 0 >"$scratch/table/C01/status.txt"
    printf '0 \r\n' >"$scratch/table/C01/GOTST.TXT"
}

@test "a table that matches passes" {
    lay_out_a_table
    run "$check_cases" "$scratch/table"
    [ "$status" -eq 0 ]
}

@test "a table that is missing or empty fails" {
    mkdir -p "$scratch/empty" "$scratch/no_table"
    : >"$scratch/empty/index.txt"
    run "$check_cases" "$scratch/no_table"
    [ "$status" -ne 0 ]
    run "$check_cases" "$scratch/empty"
    [ "$status" -ne 0 ]
}

@test "a case with another status fails" {
    lay_out_a_table
    echo 1 >"$scratch/table/C01/GOTST.TXT"
    run "$check_cases" "$scratch/table"
    [ "$status" -ne 0 ]
}

# The guard's decisions, with rm replaced by a note of what it was asked to remove: however
# broken the guard, these tests remove nothing.
stand_in_for_rm() {
    asked=()
    # shellcheck disable=SC2317 # called by remove_tree in place of the real rm
    rm() { asked+=("$*"); }
}

refused() { # path
    asked=()
    ! remove_tree "$1" 2>/dev/null && [ ${#asked[@]} -eq 0 ]
}

removed() { # path
    asked=()
    remove_tree "$1" && [ "${asked[*]}" = "-rf -- $1" ]
}

# Each path that the guard gets wrong is named in the output bats shows for a failure.
all_refused() { # path...
    local path wrong=0
    for path in "$@"; do
        refused "$path" || {
            echo "not refused: '$path'"
            wrong=1
        }
    done
    return "$wrong"
}

@test "remove_tree refuses the root, the tree, its folders and the temporary folder itself" {
    stand_in_for_rm
    all_refused "" / "$top_of_tree" "$top_of_tree/tests" "$top_of_tree/build/../tests" \
        "$top_of_tree/build" "${TMPDIR:-/tmp}" "${TMPDIR:-/tmp}/.."
}

@test "remove_tree removes inside the build folder and the temporary folder" {
    stand_in_for_rm
    removed "$top_of_tree/build/cases"
    removed "$scratch/cases"
}

# A tree that lies in the temporary folder (a clone made there) is no less refused.
@test "remove_tree refuses a tree that lies in the temporary folder, not its build folder" {
    stand_in_for_rm
    TMPDIR=$(dirname "$top_of_tree")
    all_refused "$top_of_tree" "$top_of_tree/tests"
    removed "$top_of_tree/build/cases"
}

@test "a stuck run is stopped and named" {
    run bounded 1 "the stuck case" sleep 60
    [ "$status" -eq 124 ]
    [[ "$output" == *"the stuck case: not done within 1 s"* ]]
}

@test "wait_until gives up" {
    run wait_until 1 false
    [ "$status" -ne 0 ]
}

# A wait for what a process is to bring ends the moment the process has gone, well before its
# limit, with the end of the process's output.
@test "wait_on ends when the process it waits on has gone, with its output" {
    start_bounded 60 sh -c "echo 'could not start' >'$scratch/log'"
    SECONDS=0
    run wait_on "$last_started" "$scratch/log" 50 "the file" test -f "$scratch/never"
    [ "$status" -ne 0 ]
    [ "$SECONDS" -lt 10 ]
    [[ "$output" == *"gave up waiting for the file: what was to bring it has ended"*"could not start"* ]]
}

# A process that does nothing more for stall_seconds is stopped then, and named.
@test "watch_progress stops a process that makes no progress" {
    start_bounded 60 sleep 60
    stall_seconds=1
    run watch_progress "$last_started" "the sleeper" echo 0
    [ "$status" -ne 0 ]
    [[ "$output" == *"the sleeper: nothing more done within 1s; stopped"* ]]
    wait_until 10 gone "$last_started"
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# A runner ended by a signal ends what it started in the background.
@test "a runner ended by TERM ends what it started" {
    local runner child
    bash -c '. "$1"; start_bounded 60 sleep 60; echo "$last_started"; wait' _ \
        "$BATS_TEST_DIRNAME/common.sh" >"$scratch/started" &
    runner=$!
    wait_until 10 test -s "$scratch/started"
    child=$(pgrep -P "$(cat "$scratch/started")")
    [ -n "$child" ]
    kill -TERM "$runner"
    wait "$runner" || true
    wait_until 20 gone "$child"
}

# A mount of a test's own is gone when its script ends, however it ends; the script tells that
# it mounted, so that a mount refused inside it can't pass for one undone.
@test "a scratch mount is undone when its script ends" {
    bats_require "mount -t tmpfs is refused here" mounts_allowed
    bash -c '. "$1"; mount_scratch "$2" && touch "$2/inside" && echo mounted >"$3"
        kill -TERM $$; sleep 60' _ "$BATS_TEST_DIRNAME/common.sh" "$scratch/mount" \
        "$scratch/told" || true
    [ "$(cat "$scratch/told")" = mounted ]
    run findmnt "$scratch/mount"
    [ "$status" -ne 0 ]
    [ ! -e "$scratch/mount/inside" ]
}

# A check that lacks its tool says so by name and may be skipped, but under CI it fails.
@test "a check that lacks its tool is skipped by name, and fails under CI" {
    CI=false run bash -c '. "$1"; require the_check "no such tool" false; echo ran' _ \
        "$BATS_TEST_DIRNAME/common.sh"
    [ "$status" -eq "$skipped_status" ]
    [ "$output" = "skip the_check: no such tool" ]
    CI=true run bash -c '. "$1"; require the_check "no such tool" false; echo ran' _ \
        "$BATS_TEST_DIRNAME/common.sh"
    [ "$status" -eq 1 ]
    [[ "$output" == "FAIL the_check: no such tool"* ]]
    CI=true run bash -c '. "$1"; require the_check "no such tool" true; echo ran' _ \
        "$BATS_TEST_DIRNAME/common.sh"
    [ "$output" = ran ]
}
