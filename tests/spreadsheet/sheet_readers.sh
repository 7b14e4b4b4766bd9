#!/usr/bin/env bash
# The page's spreadsheet file (.xlsx) read back by two readers, LibreOffice headless (through a
# flat ODF sheet) and openpyxl, against the rows the module printed: every date and time a date
# to the second, every code text with every digit, every level a number, the headings as given.
# The same rows with their codes written as number cells must fail both readers' checks in
# every row with a code, so that the checks are seen to catch what they are for. Both readers
# also check each cell's alignment (the time's and the code's columns from the left, the
# level's from the right, headings as their columns), and fail it in the same sheet aligned
# nowhere.
#   sheet_readers.sh MODULE.wasm MAKE_NUMBER_LIKE_LOG WORK_DIR
# PYTHON3 names the Python that has openpyxl (Debian's python3-openpyxl: /usr/bin/python3).
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 3 "MODULE.wasm MAKE_NUMBER_LIKE_LOG WORK_DIR" $#
module=$1
make_log=$2
work=$3
here=$(dirname "$0")
python=${PYTHON3:-/usr/bin/python3}
# Limits for a reader that stops answering; each takes seconds.
node_limit=60
soffice_limit=120
python_limit=60

remove_tree "$work"
mkdir -p "$work/log" "$work/sheets"
"$make_log" "$work/log"
bounded "$node_limit" "writing the sheets under node" \
    node "$here/write_sheet.js" "$module" "$work/log" "$work/sheets" </dev/null

# What each row must come back as (every row of this log is a calendar time): the ISO form of a
# date cell's value, the code in quotes without its blanks or nothing where there is none, the
# level; the headings first.
{
    cat "$work/sheets/headings.txt"
    sed -e 's#^\([0-9]*\)/\([0-9]*\)/\([0-9]*\) \([0-9:]*\),#\1-\2-\3T\4,#' -e 's#," *",#,,#' \
        -e 's#," *\([^"]*[^" ]\) *",#,"\1",#' -e 's#, *\([0-9]*\)\r$#,\1#' "$work/sheets/rows.csv"
} >"$work/expected"
with_code=$(grep -c -v '^[^,]*,,' "$work/expected") || true
with_code=$((with_code - 1)) # the headings
# Each row's filled cells' alignments as fods_alignments.awk gives them: a row without a code
# has no code cell.
sed -E 's/^[^,]*,,[^,]*$/start,end/; t; s/.*/start,start,end/' "$work/expected" >"$work/alignments"
aligned_rows=$(grep -c . "$work/alignments")
aligned_cells=$(tr ',' '\n' <"$work/alignments" | grep -c .)

# The rows of a reader's cells that differ from what they should be, one line each; none when
# all are as they should be.
differences() { # expected, read
    awk 'NR == FNR { want[FNR] = $0; rows = FNR; next }
        { read = FNR }
        $0 != want[FNR] { print "  row " FNR - 1 ": " want[FNR] " read as " $0 }
        END { for (row = read + 1; row <= rows; row++) print "  row " row - 1 ": " want[row] " missing" }' "$@"
}

extras_label=spreadsheet
soffice_convert "$soffice_limit" "$work/profile" "$work/libreoffice" fods \
    "$work/sheets/rows.xlsx" "$work/sheets/codes_as_numbers.xlsx" "$work/sheets/unaligned.xlsx"
problems=
for sheet in rows codes_as_numbers; do
    awk -f "$here/fods_cells.awk" "$work/libreoffice/$sheet.fods" >"$work/$sheet.libreoffice"
    bounded "$python_limit" "openpyxl reading $sheet.xlsx" "$python" "$here/openpyxl_cells.py" \
        "$work/sheets/$sheet.xlsx" </dev/null >"$work/$sheet.openpyxl" || problems+=" $sheet.xlsx;"
done
extra_result "openpyxl: one sheet, the heading row frozen, the code column text, the columns aligned" \
    "$problems"
# The control: every cell of the sheet aligned nowhere told, and each of the three columns.
told=0
bounded "$python_limit" "openpyxl reading unaligned.xlsx" "$python" "$here/openpyxl_cells.py" \
    "$work/sheets/unaligned.xlsx" </dev/null >/dev/null 2>"$work/unaligned.openpyxl" ||
    told=$(grep -c " is aligned None, not " "$work/unaligned.openpyxl") || true
problems=
[ "$told" -eq $((aligned_cells + 3)) ] || problems=" $told of $((aligned_cells + 3)) cells and columns told"
extra_result "openpyxl's check fails a sheet aligned nowhere in every cell" "$problems"

for sheet in rows unaligned; do
    awk -f "$here/fods_alignments.awk" "$work/libreoffice/$sheet.fods" >"$work/$sheet.alignments"
done
problems=$(differences "$work/alignments" "$work/rows.alignments")
extra_result "libreoffice aligns the time's and the code's columns left, the level's right" \
    "${problems:+$'\n'$problems}"
caught=$(differences "$work/alignments" "$work/unaligned.alignments" | grep -c .) || true
problems=
[ "$caught" -eq "$aligned_rows" ] || problems=" in $caught of $aligned_rows rows"
extra_result "libreoffice's alignment check fails a sheet aligned nowhere" "$problems"

for reader in libreoffice openpyxl; do
    problems=$(differences "$work/expected" "$work/rows.$reader")
    extra_result "$reader reads every cell of the sheet as its row says" "${problems:+$'\n'$problems}"
    # The control: the same check, on the codes written as numbers, fails in every row with one.
    problems=$(differences "$work/expected" "$work/codes_as_numbers.$reader")
    caught=$(grep -c . <<<"$problems") || true
    if [ "$caught" -eq "$with_code" ]; then
        extra_result "$reader's check fails codes written as numbers in all $with_code rows with one" ""
        head -n 3 <<<"$problems"
    else
        extra_result "$reader's check fails codes written as numbers" \
            " in $caught of $with_code rows with a code"$'\n'"$problems"
    fi
done
extras_summary
[ "$extras_failed" -eq 0 ]
