#!/usr/bin/env bash
# The page's spreadsheet file (.xlsx) read back by two readers, LibreOffice headless (through a
# flat ODF sheet) and openpyxl, against the rows the module printed: every date and time a date
# to the second, every code text with every digit, every level a number, the headings as given.
# The same rows with their codes written as number cells must fail both readers' checks in
# every row with a code, so that the checks are seen to catch what they are for. Both readers
# also check each cell's alignment (the time's and the code's columns from the left, the
# level's from the right, headings as their columns), and fail it in the same sheet aligned
# nowhere. Then an archive of three series, read back by both: every sheet's name in order,
# every cell of the first sheet's list and of each series' sheet, the fourth column's mark on
# the dated readings and nowhere else; the same archive without its marks must fail both
# readers' checks in every dated row.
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

# The archive as the readers must give it back: the layout with each "@N" replaced by line N
# of the rows above; and how many of its rows are dated ones (a row's line, then a mark).
awk 'NR == FNR { line[FNR] = $0; next }
    match($0, /^@[0-9]+/) { $0 = line[substr($0, 2, RLENGTH - 1)] substr($0, RLENGTH + 1) }
    { print }' "$work/expected" "$work/sheets/archive.layout" >"$work/archive.expected"
dated=$(grep -c -E '^@([2-9]|[1-9][0-9]+),' "$work/sheets/archive.layout") || true

# The rows of a reader's cells that differ from what they should be, one line each; none when
# all are as they should be.
differences() { # expected, read
    awk 'NR == FNR { want[FNR] = $0; rows = FNR; next }
        { read = FNR }
        $0 != want[FNR] { print "  row " FNR - 1 ": " want[FNR] " read as " $0 }
        END { for (row = read + 1; row <= rows; row++) print "  row " row - 1 ": " want[row] " missing" }' "$@"
}

# A control: a reader's check, on a sheet made wrong on purpose, fails in exactly the rows made
# wrong; the first few are shown.
control() { # what the check fails, which rows, how many, expected, read
    local problems caught
    problems=$(differences "$4" "$5")
    caught=$(grep -c . <<<"$problems") || true
    if [ "$caught" -eq "$3" ]; then
        extra_result "$1 in all $3 $2" ""
        head -n 3 <<<"$problems"
    else
        extra_result "$1" " in $caught of $3 $2"$'\n'"$problems"
    fi
}

extras_label=spreadsheet
soffice_convert "$soffice_limit" "$work/profile" "$work/libreoffice" fods \
    "$work/sheets/rows.xlsx" "$work/sheets/codes_as_numbers.xlsx" "$work/sheets/unaligned.xlsx" \
    "$work/sheets/archive.xlsx" "$work/sheets/archive_undated.xlsx"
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
    control "$reader's check fails codes written as numbers" "rows with a code" "$with_code" \
        "$work/expected" "$work/codes_as_numbers.$reader"
done

# The archive: each sheet after its name, its rows without their empty cells at the end.
problems=
for sheet in archive archive_undated; do
    awk -v sheets=1 -f "$here/fods_cells.awk" "$work/libreoffice/$sheet.fods" | sed 's/,*$//' \
        >"$work/$sheet.libreoffice"
    bounded "$python_limit" "openpyxl reading $sheet.xlsx" "$python" "$here/openpyxl_cells.py" --book \
        "$work/sheets/$sheet.xlsx" </dev/null >"$work/$sheet.openpyxl" || problems+=" $sheet.xlsx;"
done
extra_result "openpyxl: every sheet of the archive frozen, its columns aligned, code and mark text" \
    "$problems"
for reader in libreoffice openpyxl; do
    problems=$(differences "$work/archive.expected" "$work/archive.$reader")
    extra_result "$reader reads every sheet's name and cell of the archive, the mark on dated rows only" \
        "${problems:+$'\n'$problems}"
    control "$reader's check fails the archive without its marks" "dated rows" "$dated" \
        "$work/archive.expected" "$work/archive_undated.$reader"
done
extras_summary
[ "$extras_failed" -eq 0 ]
