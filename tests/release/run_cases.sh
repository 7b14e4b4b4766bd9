#!/usr/bin/env bash
# Runs the end-to-end table against any Linux build of the program, given as a file, such as the
# static one or the one unpacked from the .deb:
#   run_cases.sh WRITE_CASES PROGRAM WORK_DIR [LABEL]
# WRITE_CASES (the host-built tests/e2e/write_cases) lays the cases out in WORK_DIR; each runs in
# its own folder, and tests/e2e/check_cases.sh compares what it got with the table.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: run_cases.sh WRITE_CASES PROGRAM WORK_DIR [LABEL]" >&2
    exit 2
fi
write_cases=$1
program=$(realpath "$2")
work=$3
label=${4:-$(basename "$program")}
here=$(dirname "$0")

rm -rf "$work"
"$write_cases" "$work"
while read -r folder _; do
    mapfile -t arguments <"$work/$folder/args.txt"
    status=0
    (cd "$work/$folder" &&
        exec "$program" "${arguments[@]}" <stdin.bin >GOTOUT.BIN 2>GOTERR.BIN) || status=$?
    echo "$status" >"$work/$folder/GOTST.TXT"
done <"$work/index.txt"
"$here/../e2e/check_cases.sh" "$work" "$label"
