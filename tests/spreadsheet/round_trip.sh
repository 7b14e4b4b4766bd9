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

# A profile of its own, so that no user's settings (or running instance) take part.
if ! soffice -env:UserInstallation="file://$(realpath "$work")/profile" --headless \
    --infilter="$filter" --convert-to fods --outdir "$work/sheets" \
    "$work/example.csv" "$work/number_like.csv" >"$work/soffice.log" 2>&1; then
    cat "$work/soffice.log" >&2
    exit 1
fi

# What each row must come back as: the ISO form of a date cell's value, the code, the level.
expected() {
    sed 's#^\([0-9]*\)/\([0-9]*\)/\([0-9]*\) \([0-9:]*\),\("[^"]*"\), *\([0-9]*\)\r$#\1-\2-\3T\4,\5,\6#' "$1"
}

# The cells of each row of a flat ODF sheet, one line each: a date cell's value, a text cell's
# text in quotes (runs of blanks are stored as <text:s text:c="N"/>), a number cell's value.
cells() {
    awk 'BEGIN { RS = "<" }
        function attribute(name,    at) {
            if (!match($0, name "=\"[^\"]*\"")) return ""
            at = substr($0, RSTART, RLENGTH)
            return substr(at, length(name) + 3, length(at) - length(name) - 3)
        }
        function finish_cell() {
            if (type == "date") value = attribute_date
            else if (type == "string") value = "\"" text "\""
            row = row (cells++ ? "," : "") value
        }
        { tag = $0; sub(/>.*/, "", tag); after = $0; sub(/^[^>]*>/, "", after) }
        tag ~ /^table:table-row( |$)/ { row = ""; cells = 0 }
        tag ~ /^table:table-cell( |$|\/)/ {
            type = attribute("office:value-type"); attribute_date = attribute("office:date-value")
            if (attribute_date != "" && attribute_date !~ /T/) attribute_date = attribute_date "T00:00:00"
            value = attribute("office:value"); text = ""
            if (tag ~ /\/$/) finish_cell()
        }
        tag ~ /^text:p( |$)/ { in_text = 1; text = text after }
        tag ~ /^text:s( |\/|$)/ && in_text {
            blanks = attribute("text:c") + 0; if (blanks == 0) blanks = 1
            for (i = 0; i < blanks; i++) text = text " "
            text = text after
        }
        tag == "/text:p" { in_text = 0 }
        tag == "/table:table-cell" { finish_cell() }
        tag == "/table:table-row" { print row }' "$1"
}

status=0
for sheet in example number_like; do
    expected "$work/$sheet.csv" >"$work/$sheet.expected"
    cells "$work/sheets/$sheet.fods" >"$work/$sheet.cells"
    if diff "$work/$sheet.expected" "$work/$sheet.cells" >"$work/$sheet.diff"; then
        echo "spreadsheet: $(wc -l <"$work/$sheet.csv") rows of $sheet intact"
    else
        echo "spreadsheet: rows of $sheet changed in the sheet (expected <, sheet >):"
        cat "$work/$sheet.diff"
        status=1
    fi
done
exit "$status"
