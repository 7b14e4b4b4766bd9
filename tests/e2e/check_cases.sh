#!/usr/bin/env bash
# Checks what a runner got for the cases that write_cases laid out in DIR: each case folder must
# hold GOTOUT.BIN, GOTERR.BIN and GOTST.TXT (the exit status as a number, any blanks or line
# ends around it) equal to out.bin, err.bin and status.txt. A missing or empty table fails.
#   check_cases.sh DIR [LABEL]
set -uo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 1 2 "DIR [LABEL]" $#
check_table "$1" "${2:-cases}"
