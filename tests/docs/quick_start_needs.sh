#!/usr/bin/env bash
# The packages each README's quick start tells a reader to install are what every suite needs,
# as ./run-tests --help says it: the base every suite builds with, each suite's own, and npm,
# which Debian's nodejs leaves out and the quick start's npm ci runs.
#   quick_start_needs.sh RUN_TESTS README...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 any "RUN_TESTS README..." $#
run_tests=$1
shift
# One package a line, sorted, each once.
one_each() { tr ' ' '\n' | sed '/^$/d' | sort -u; }
from_help=$({
    echo cmake g++ libgtest-dev npm
    "$run_tests" --help | sed -n 's/^ \{1,\}needs //p'
} | one_each)
status=0
for readme in "$@"; do
    # The first apt-get install line of the section that starts the README.
    from_readme=$(awk '/^## / { sections++ } sections == 1 && /^sudo apt-get install / {
            sub(/^sudo apt-get install /, ""); print; exit }' "$readme" | one_each)
    if [ -z "$from_readme" ]; then
        complain "${readme##*/}: its quick start names no packages to install"
        status=1
    elif [ "$from_readme" != "$from_help" ]; then
        echo "${readme##*/}: its quick start's packages are not what the suites need" \
            "(< needed, > named):" >&2
        diff <(echo "$from_help") <(echo "$from_readme") >&2 || true
        status=1
    fi
done
exit "$status"
