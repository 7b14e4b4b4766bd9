# Checks beside the table (sourced by tests/dos/run_cases.sh, tests/windows/run_cases.sh and
# tests/release/check_release.sh): each is a name and its problems, none when it passed. Set
# extras_label to the platform's name first.
extras_passed=0
extras_failed=0

extra_result() { # name, problems (empty: passed)
    if [ -z "$2" ]; then
        extras_passed=$((extras_passed + 1))
        echo "ok   $extras_label $1"
    else
        extras_failed=$((extras_failed + 1))
        echo "FAIL $extras_label $1:$2"
    fi
}

extras_summary() {
    echo "$extras_label checks: $extras_passed passed, $extras_failed failed"
}

# An exit status written into a file by a runner, without blanks and line ends.
status_in() { tr -d ' \r\n' 2>/dev/null <"$1" || echo none; }

# The first bytes of a file, for a failure's message.
bytes_in() { od -An -c "$1" 2>/dev/null | tr -s ' \n' ' ' | cut -c1-120 || echo " (none)"; }

# What a run left in FOLDER (GOTST.TXT, GOTERR.BIN) against the status and standard error it
# should have given.
outcome() { # folder, status, file with the standard error it should have
    local problems=""
    [ "$(status_in "$1/GOTST.TXT")" = "$2" ] || problems+=" status $(status_in "$1/GOTST.TXT");"
    cmp -s "$1/GOTERR.BIN" "$3" || problems+=" stderr$(bytes_in "$1/GOTERR.BIN");"
    echo "$problems"
}
