#!/usr/bin/env bash
# Runs the end-to-end table against any Linux build of the program, given as a file, such as the
# static one or the one unpacked from the .deb:
#   run_cases.sh WRITE_CASES PROGRAM WORK_DIR [LABEL]
# WRITE_CASES (the host-built tests/e2e/write_cases) lays the cases out in WORK_DIR; each runs in
# its own folder, and what it got is compared with the table.
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 4 "WRITE_CASES PROGRAM WORK_DIR [LABEL]" $#
write_cases=$1
program=$(realpath "$2")
work=$3
label=${4:-$(basename "$program")}
# Far more than any case takes; the usage cases wait for a key, so a lost end of input would
# otherwise hang here.
run_timeout=60

remove_tree "$work"
"$write_cases" "$work"
require_table "$work"
while read -r folder name; do
    mapfile -t arguments <"$work/$folder/args.txt"
    status=0
    cd "$work/$folder"
    bounded "$run_timeout" "case $name" "$program" "${arguments[@]}" \
        <stdin.bin >GOTOUT.BIN 2>GOTERR.BIN || status=$?
    cd - >/dev/null
    echo "$status" >"$work/$folder/GOTST.TXT"
done <"$work/index.txt"
check_table "$work" "$label"
