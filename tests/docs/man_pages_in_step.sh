#!/usr/bin/env bash
# The man pages in each language say the same things in the same places: as many sections,
# tagged paragraphs and numbered steps, each step with its number, and the same text in every
# block shown as written (the rows, the commands).
#   man_pages_in_step.sh PAGE OTHER_PAGE...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 any "PAGE OTHER_PAGE..." $#
# A page's skeleton: a line for each section, tagged paragraph and step, then its blocks' text.
skeleton() { # page
    awk '/^\.SH/ { print ".SH" } /^\.TP/ { print ".TP" } /^\.IP/ { print ".IP", $2 }
        /^\.nf/ { shown = 1; next } /^\.fi/ { shown = 0 } shown' "$1"
}
status=0
first=$1
shift
for page in "$@"; do
    if [ "$(skeleton "$page")" != "$(skeleton "$first")" ]; then
        echo "$page is not in step with $first (< $first, > $page):" >&2
        diff <(skeleton "$first") <(skeleton "$page") >&2 || true
        status=1
    fi
done
exit "$status"
