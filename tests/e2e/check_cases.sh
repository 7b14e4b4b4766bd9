#!/usr/bin/env bash
# Checks what a runner got for the cases that write_cases laid out in DIR: each case folder must
# hold GOTOUT.BIN, GOTERR.BIN and GOTST.TXT (the exit status as a number, any blanks or line
# ends around it) equal to out.bin, err.bin and status.txt.
#   check_cases.sh DIR [LABEL]
set -u
dir=$1
label=${2:-cases}
passed=0
failed=0
while read -r folder name; do
    case_dir="$dir/$folder"
    problems=()
    cmp -s "$case_dir/out.bin" "$case_dir/GOTOUT.BIN" || problems+=("stdout")
    cmp -s "$case_dir/err.bin" "$case_dir/GOTERR.BIN" || problems+=("stderr")
    want=$(tr -d ' \r\n' <"$case_dir/status.txt")
    got=$(tr -d ' \r\n' 2>/dev/null <"$case_dir/GOTST.TXT" || true)
    [ "$want" = "$got" ] || problems+=("status (want $want, got ${got:-nothing})")
    if [ ${#problems[@]} -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $label $name ($folder): ${problems[*]}"
        for stream in out err; do
            upper=$(echo "$stream" | tr a-z A-Z)
            if ! cmp -s "$case_dir/$stream.bin" "$case_dir/GOT$upper.BIN"; then
                echo "  expected $stream:"; od -c "$case_dir/$stream.bin" | head -5
                echo "  got $stream:"; od -c "$case_dir/GOT$upper.BIN" 2>/dev/null | head -5
            fi
        done
    fi
done <"$dir/index.txt"
echo "$label: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
