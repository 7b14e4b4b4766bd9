#!/usr/bin/env bash
# Runs the end-to-end cases against the Windows program under Wine and checks its results:
#   run_cases.sh WRITE_CASES ZURVODAT_EXE BUILD_DIR
# The cases are laid out in BUILD_DIR/cases and run from one generated batch file in one cmd
# session, each with its own folder as the current directory. The wine prefix lives in
# BUILD_DIR/wineprefix and is kept: making one takes far longer than all the cases together.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: run_cases.sh WRITE_CASES ZURVODAT_EXE BUILD_DIR" >&2
    exit 2
fi
write_cases=$1
exe=$(realpath "$2")
build_dir=$(realpath "$3")
here=$(dirname "$0")
cases_dir=$build_dir/cases
batch=$cases_dir/RUN.BAT

# Generous bounds, for a slow machine; they are there so that a hang can't stall CI.
prefix_timeout=300
cases_timeout=180

export WINEPREFIX=$build_dir/wineprefix
export WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and their installers would want a display.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine maps drive Z: to the root of the file system.
windows_path() { # unix path
    printf 'Z:%s' "${1//\//\\}"
}

# One argument for cmd and the C runtime: quoted, with % doubled for the batch file. A double
# quote inside an argument has no faithful spelling on this path, so no case may use one.
batch_argument() { # argument
    case $1 in
    *'"'* | *$'\r'*)
        echo "run_cases.sh: argument ${1@Q} can't be passed through a batch file" >&2
        return 1
        ;;
    esac
    printf ' "%s"' "${1//%/%%}"
}

make_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    echo "making the wine prefix $WINEPREFIX (once)"
    rm -rf "$WINEPREFIX"
    # The registry reaches the disk when the server ends, so wait for that too.
    if ! timeout "$prefix_timeout" sh -c 'wineboot -i && wineserver -w' </dev/null; then
        rm -rf "$WINEPREFIX"
        echo "run_cases.sh: making the wine prefix failed or took over ${prefix_timeout}s" >&2
        return 1
    fi
}

write_batch() {
    local folder name argument line
    printf '@echo off\r\n'
    while read -r folder name; do
        line="\"$(windows_path "$exe")\""
        while IFS= read -r argument; do
            line+=$(batch_argument "$argument")
        done <"$cases_dir/$folder/args.txt"
        printf 'cd "%s"\r\n' "$(windows_path "$cases_dir/$folder")"
        printf '%s < stdin.bin > GOTOUT.BIN 2> GOTERR.BIN\r\n' "$line"
        printf '> GOTST.TXT echo %%ERRORLEVEL%%\r\n'
    done <"$cases_dir/index.txt"
    # Or cmd would hand on the last case's status as its own.
    printf 'exit 0\r\n'
}

rm -rf "$cases_dir"
"$write_cases" "$cases_dir"
write_batch >"$batch"
make_prefix

status=0
timeout "$cases_timeout" wine cmd /c "$(windows_path "$batch")" </dev/null || status=$?
if [ "$status" -eq 124 ]; then
    echo "run_cases.sh: the cases took over ${cases_timeout}s under Wine; stopped" >&2
    wineserver -k || true
fi
"$here/../e2e/check_cases.sh" "$cases_dir" windows && [ "$status" -eq 0 ]
