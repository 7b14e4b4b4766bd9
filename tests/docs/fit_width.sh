#!/usr/bin/env bash
# Every line of each file named fits in COLUMNS display columns, as a terminal or Notepad in a
# fixed font shows it: a wide (CJK) character takes two, a CR at the end and a byte-order mark
# none. Each line that is wider is told with its number and width.
#   fit_width.sh COLUMNS FILE...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 any "COLUMNS FILE..." $#
columns=$1
shift
export LC_ALL=C.UTF-8
status=0
for file in "$@"; do
    [ "$(tr -d '\r' <"$file" | wc -L)" -le "$columns" ] && continue
    status=1
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        width=$(printf '%s' "${line%$'\r'}" | wc -L)
        [ "$width" -le "$columns" ] || echo "${file##*/}:$number: $width columns, over $columns" >&2
    done <"$file"
done
exit "$status"
