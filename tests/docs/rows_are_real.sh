#!/usr/bin/env bash
# Every row a reader is shown must be one the program writes: each row in the docs named is a
# line of the bundled example's rows, and each doc shows at least one.
#   rows_are_real.sh EXAMPLE_CSV DOC...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 any "EXAMPLE_CSV DOC..." $#
example=$1
shift
status=0
for doc in "$@"; do
    rows=$(grep -oE '[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},"[^"]*", ?[0-9]+' "$doc" || true)
    if [ -z "$rows" ]; then
        echo "$doc: shows no row" >&2
        status=1
        continue
    fi
    printf '%s\n' "$rows" | while IFS= read -r row; do
        if ! tr -d '\r' <"$example" | grep -qxF -- "$row"; then
            echo "$doc: not a row of $example: $row" >&2
            exit 1
        fi
    done || status=1
done
exit "$status"
