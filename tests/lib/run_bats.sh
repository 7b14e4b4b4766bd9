#!/usr/bin/env bash
# Runs bats test files, as ctest's test NAME: skipped where bats is missing, and failed for that
# under CI.
#   run_bats.sh NAME FILE...
set -eu
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

expect_arguments 2 any "NAME FILE..." $#
require "$1" "no bats here" command -v bats
shift
exec bats "$@"
