#!/usr/bin/env bash
# Each man page named renders as man shows it at 80 columns: not one warning from groff, no line
# wider than the terminal (a wide character taking two columns), no blank inside a line after
# a Japanese full stop or comma, and no line that ends in an opening parenthesis.
#   man_pages_render.sh PAGE...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 1 any "PAGE..." $#
require ManPagesRenderCleanlyAtEightyColumns "no man here" command -v man
# The checks read the rendered text as characters, whatever the caller's locale.
export LC_ALL=C.UTF-8
columns=80
status=0
# What is wrong with a rendered page, a line each.
findings_in() { # rendered page, groff's warnings
    [ -z "$2" ] || echo "$2"
    "$(dirname "$0")/fit_width.sh" "$columns" "$1" 2>&1 || true
    grep -nE '[。、] +[^ ]' "$1" | sed 's/^/a blank after 。 or 、: /' || true
    grep -nE '[（(]$' "$1" | sed 's/^/ends in an opening parenthesis: /' || true
}
for page in "$@"; do
    rendered=$(mktemp)
    warnings=$(MANWIDTH=$columns man --warnings -l "$page" 2>&1 >"$rendered") ||
        status=1
    findings=$(findings_in "$rendered" "$warnings")
    rm -f "$rendered"
    if [ -n "$findings" ]; then
        printf '%s (rendered at %s columns):\n%s\n' "$page" "$columns" "$findings" >&2
        status=1
    fi
done
exit "$status"
