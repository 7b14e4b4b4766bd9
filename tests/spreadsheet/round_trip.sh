#!/usr/bin/env bash
# Imports rows into LibreOffice Calc with the settings README.md gives, saves the sheet, and
# checks that every cell holds what its row said: the date and time to the second, the code as
# written (leading zeros, an E among digits, blanks and all) and the level.
#   round_trip.sh PROGRAM MAKE_NUMBER_LIKE_LOG WORK_DIR
# It imports the bundled example's rows and those of a log whose codes look like numbers.
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 3 "PROGRAM MAKE_NUMBER_LIKE_LOG WORK_DIR" $#
program=$(realpath "$1")
make_log=$2
work=$3
top=$top_of_tree
here=$(dirname "$0")
# For LibreOffice, which can stop answering; its conversion takes seconds.
soffice_limit=120

# The documented filter, word for word; every doc gives it, and all give the same.
docs=(README.md README.ja.md man/zurvodat.1)
filter=$(cd "$top" && sed 's/\\-/-/g' "${docs[@]}" | sed -n 's/.*--infilter="\([^"]*\)".*/\1/p' |
    sort -u)
[ "$(printf '%s\n' "$filter" | wc -l)" -eq 1 ] || filter=
for doc in "${docs[@]}"; do
    if [ -z "$filter" ] || ! sed 's/\\-/-/g' "$top/$doc" | grep -qF -- "--infilter=\"$filter\""; then
        complain "${docs[*]} must all give one and the same --infilter"
        exit 1
    fi
done

remove_tree "$work"
mkdir -p "$work/number_like" "$work/sheets"
"$make_log" "$work/number_like"
(cd "$top/examples" && "$program" -c) >"$work/example.csv"
(cd "$work/number_like" && "$program" -c) >"$work/number_like.csv"

soffice_convert "$soffice_limit" "$work/profile" "$work/sheets" fods --infilter="$filter" \
    "$work/example.csv" "$work/number_like.csv"

# What each row must come back as: the ISO form of a date cell's value, the code, the level.
expected() {
    sed 's#^\([0-9]*\)/\([0-9]*\)/\([0-9]*\) \([0-9:]*\),\("[^"]*"\), *\([0-9]*\)\r$#\1-\2-\3T\4,\5,\6#' "$1"
}

status=0
for sheet in example number_like; do
    expected "$work/$sheet.csv" >"$work/$sheet.expected"
    awk -f "$here/fods_cells.awk" "$work/sheets/$sheet.fods" >"$work/$sheet.cells"
    if diff "$work/$sheet.expected" "$work/$sheet.cells" >"$work/$sheet.diff"; then
        echo "spreadsheet: $(wc -l <"$work/$sheet.csv") rows of $sheet intact"
    else
        echo "spreadsheet: rows of $sheet changed in the sheet (expected <, sheet >):"
        cat "$work/$sheet.diff"
        status=1
    fi
done
exit "$status"
