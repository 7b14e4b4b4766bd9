#!/usr/bin/env bash
# Runs the end-to-end cases against the Windows program under Wine and checks its results:
#   run_cases.sh WRITE_CASES ZURVODAT_EXE BUILD_DIR
# The cases are laid out in BUILD_DIR/cases and run from one generated batch file in one cmd
# session, each with its own folder as the current directory. The wine prefix lives in
# BUILD_DIR/wineprefix and is kept: making one takes far longer than all the cases together.
#
# Then checks that only the Windows program shows, each against the table's bytes where it has
# them: NUL as standard input ends the usage wait; standard output appended onto zurvo.dat is
# refused and leaves the log as it was, from cmd and from a Unix shell alike, and so is output
# onto a FIFO as the log, while a file on another file system with the log's inode number is
# not the log, nor is a device; a standard output never open is no failure (Wine hands the
# program a handle for it that closes cleanly, so no close here can fail); fullwidth look-alikes
# of the switch (given straight to wine, as the UTF-16 command line) show the usage screen; a
# pipe with no reader and a log that fails to read give their own reasons; and, on a
# pseudo-terminal, Wine's console takes keys without echo until Enter.
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 3 "WRITE_CASES ZURVODAT_EXE BUILD_DIR" $#
write_cases=$1
exe=$(realpath "$2")
build_dir=$(realpath "$3")
cases_dir=$build_dir/cases
extras=$cases_dir/EXTRAS
batch=$cases_dir/RUN.BAT

# Generous bounds, for a slow machine; they are there so that a hang can't stall CI.
prefix_timeout=300
cases_timeout=180
run_timeout=60

wine_environment "$build_dir/wineprefix"
terminal_timeout=$run_timeout

# One argument for cmd and the C runtime: quoted, with % doubled for the batch file. A double
# quote inside an argument has no faithful spelling on this path, so no case may use one.
batch_argument() { # argument
    case $1 in
    *'"'* | *$'\r'*)
        complain "argument ${1@Q} can't be passed through a batch file"
        return 1
        ;;
    esac
    printf ' "%s"' "${1//%/%%}"
}

write_batch() {
    local folder name argument line
    echo '@echo off'
    while read -r folder name; do
        line="\"$(windows_path "$exe")\""
        while IFS= read -r argument; do
            line+=$(batch_argument "$argument")
        done <"$cases_dir/$folder/args.txt"
        echo "cd \"$(windows_path "$cases_dir/$folder")\""
        echo "$line < stdin.bin > GOTOUT.BIN 2> GOTERR.BIN"
        echo '> GOTST.TXT echo %ERRORLEVEL%'
    done <"$cases_dir/index.txt"
    echo "cd \"$(windows_path "$extras/APPEND")\""
    echo "\"$(windows_path "$exe")\" -c >> zurvo.dat 2> GOTERR.BIN"
    echo '> GOTST.TXT echo %ERRORLEVEL%'
    # Or cmd would hand on the last case's status as its own.
    echo 'exit 0'
}
# The run a batch that ran out of time stopped in: the first, in the batch's order, without its
# status.
stopped_in() {
    local folder name
    while read -r folder name; do
        [ -f "$cases_dir/$folder/GOTST.TXT" ] || {
            echo "$name"
            return
        }
    done < <(cat "$cases_dir/index.txt" && echo "EXTRAS/APPEND output_appended_onto_the_log")
    echo "none of the runs (all of them ended)"
}

unmount_leftovers "$cases_dir"
remove_tree "$cases_dir"
"$write_cases" "$cases_dir"
require_table "$cases_dir"
usage_case=$cases_dir/$(folder_of "$cases_dir" usage_without_arguments)
convert_case=$cases_dir/$(folder_of "$cases_dir" convert_full_ring)
empty_case=$cases_dir/$(folder_of "$cases_dir" convert_empty_ring)
mkdir -p "$extras/NULL_IN" "$extras/APPEND" "$extras/WIDE" "$extras/PIPE" "$extras/READ" \
    "$extras/CONSOLE"
for folder in APPEND WIDE PIPE; do cp "$convert_case/zurvo.dat" "$extras/$folder/"; done
# Reading /proc/self/mem at its start fails (nothing is mapped there): a read error of the
# system's own, which Wine passes on as a device that is not ready.
ln -s /proc/self/mem "$extras/READ/zurvo.dat"
batch_lines=$(write_batch)
crlf <<<"$batch_lines" >"$batch"
printf '%s\n' '@echo off' "\"$(windows_path "$exe")\" < NUL > GOTOUT.BIN 2> GOTERR.BIN" \
    '> GOTST.TXT echo %ERRORLEVEL%' 'exit 0' | crlf >"$extras/NULL_IN/RUN.BAT"
make_wine_prefix "$prefix_timeout"

# How many of the batch's runs have ended, each by writing its status file.
runs_ended() { find "$cases_dir" -name GOTST.TXT | wc -l; }

status=0
start_bounded "$cases_timeout" wine cmd /c "$(windows_path "$batch")" </dev/null
watch_progress "$last_started" "the batch of cases under Wine" runs_ended || status=1
finish_bounded "$last_started" "$cases_timeout" "the batch of cases under Wine" || status=$?
if [ "$status" -ne 0 ]; then
    complain "the batch under Wine ended with status $status in $(stopped_in)"
    timeout 30 wineserver -k || true
fi
extras_label=windows
# Runs the program straight under wine in FOLDER: run_straight FOLDER ARGUMENT... (stdout and
# stdin as the caller redirects them).
run_straight() {
    local folder=$1 status=0
    shift
    cd "$folder"
    bounded "$run_timeout" "wine ${exe##*/} $* in $folder" wine "$exe" "$@" 2>GOTERR.BIN ||
        status=$?
    cd - >/dev/null
    echo "$status" >"$folder/GOTST.TXT"
}

problems=$(run_problems "$extras/APPEND" 1 <(printf 'zurvo.dat: standard output is the log itself\r\n'))
cmp -s "$extras/APPEND/zurvo.dat" "$convert_case/zurvo.dat" || problems+=" the log changed;"
extra_result output_appended_onto_the_log "$problems"

# Started from a Unix shell, the program gets handles made from inherited descriptors, on which
# one way of asking a file's identity fails: output onto the log must be refused all the same,
# and with standard error onto it too (2>&1), nothing may be written into it at all.
for redirection in read_write append both; do
    folder=$extras/UNIX_$redirection
    mkdir -p "$folder"
    cp "$convert_case/zurvo.dat" "$folder/"
    told='zurvo.dat: standard output is the log itself\r\n'
    case $redirection in
    read_write) run_straight "$folder" -c </dev/null 1<>"$folder/zurvo.dat" ;;
    append) run_straight "$folder" -c </dev/null >>"$folder/zurvo.dat" ;;
    both)
        cd "$folder"
        start_bounded "$run_timeout" wine "$exe" -c </dev/null 1<>zurvo.dat 2>&1
        cd - >/dev/null
        both_status=0
        finish_bounded "$last_started" "$run_timeout" "wine ${exe##*/} -c 1<>zurvo.dat 2>&1" ||
            both_status=$?
        echo "$both_status" >"$folder/GOTST.TXT"
        : >"$folder/GOTERR.BIN"
        told=''
        ;;
    esac
    problems=$(run_problems "$folder" 1 <(printf '%b' "$told"))
    cmp -s "$folder/zurvo.dat" "$convert_case/zurvo.dat" || problems+=" the log changed;"
    extra_result "output_onto_the_log_from_a_unix_shell_$redirection" "$problems"
done

# A FIFO as the log whose only writer is standard output would keep the program waiting for
# ever: a FIFO is no character device, and is refused at once.
folder=$extras/FIFO_LOG
mkdir -p "$folder"
mkfifo "$folder/zurvo.dat"
run_straight "$folder" -c </dev/null 1<>"$folder/zurvo.dat"
extra_result fifo_log_with_output_onto_it "$(run_problems "$folder" 1 \
    <(printf 'zurvo.dat: standard output is the log itself\r\n'))"

# Two files on two file systems, each the first file of its own and so of one inode number:
# Wine gives both the one volume of drive Z:, yet the log on the one is not standard output on
# the other, from a Unix shell and from cmd alike. The mounts are the check's own; where they
# are refused, the check is skipped, and says so, or fails under CI.
two=$extras/TWO_FILE_SYSTEMS
if mount_scratch "$two/log" && mount_scratch "$two/out"; then
    cp "$convert_case/zurvo.dat" "$two/log/"
    : >"$two/out/out.csv"
    # Wine on Linux gives a file's last write as its creation, which files written within one
    # tick of the clock share: each gets a moment of its own, as files of two days would have.
    touch -d @900000000 "$two/log/zurvo.dat"
    touch -d @1000000000 "$two/out/out.csv"
    same_inode=""
    [ "$(stat -c %i "$two/log/zurvo.dat")" = "$(stat -c %i "$two/out/out.csv")" ] ||
        same_inode=" the two files differ in inode number, so the check shows nothing;"
    run_straight "$two/log" -c </dev/null 1<>"$two/out/out.csv"
    problems=$same_inode$(run_problems "$two/log" 0 /dev/null)
    cmp -s "$two/out/out.csv" "$convert_case/out.bin" || problems+=" rows$(bytes_in "$two/out/out.csv");"
    extra_result output_onto_another_file_system_from_a_unix_shell "$problems"
    : >"$two/out/out.csv"
    printf '%s\n' '@echo off' "cd \"$(windows_path "$two/log")\"" \
        "\"$(windows_path "$exe")\" -c < NUL > \"$(windows_path "$two/out/out.csv")\" 2> GOTERR.BIN" \
        '> GOTST.TXT echo %ERRORLEVEL%' 'exit 0' | crlf >"$two/RUN.BAT"
    bounded "$run_timeout" "the run onto another file system from cmd" \
        wine cmd /c "$(windows_path "$two/RUN.BAT")" </dev/null || true
    problems=$same_inode$(run_problems "$two/log" 0 /dev/null)
    cmp -s "$two/out/out.csv" "$convert_case/out.bin" || problems+=" rows$(bytes_in "$two/out/out.csv");"
    extra_result output_onto_another_file_system_from_cmd "$problems"
else
    lacking "$extras_label output_onto_another_file_system" "mount -t tmpfs is refused here" ||
        extras_failed=$((extras_failed + 1))
fi

# A device as the log, with standard output onto the same device: nothing can be overwritten
# there, so the log gets its own verdict.
problems=""
for device in null:'zurvo.dat: too short' zero:'zurvo.dat: file version'; do
    folder=$extras/DEVICE_${device%%:*}
    mkdir -p "$folder"
    ln -sfn "/dev/${device%%:*}" "$folder/zurvo.dat"
    run_straight "$folder" -c </dev/null >"/dev/${device%%:*}"
    problem=$(run_problems "$folder" 1 <(printf '%s' "${device#*:}"))
    [ -z "$problem" ] || problems+=" /dev/${device%%:*}:$problem"
done
extra_result device_as_the_log_with_output_onto_it "$problems"

# A standard output that was never open (>&-) loses nothing at its close: with no rows to
# write, the conversion succeeds.
folder=$extras/CLOSED_OUT
mkdir -p "$folder"
cp "$empty_case/zurvo.dat" "$folder/"
run_straight "$folder" -c </dev/null >&-
extra_result never_open_stdout_with_no_rows "$(run_problems "$folder" 0 /dev/null)"

problems=""
for switch in '－ｃ' '-ｃ' '／Ｃ' 'ｰc'; do
    run_straight "$extras/WIDE" "$switch" </dev/null >"$extras/WIDE/GOTOUT.BIN"
    problem=$(run_problems "$extras/WIDE" 1 "$usage_case/err.bin" /dev/null)
    [ -z "$problem" ] || problems+=" $switch:$problem"
done
extra_result fullwidth_switch_shows_the_usage "$problems"

# A pipe whose reader has gone: the FIFO opened for reading and writing, then for writing
# alone, then closed for reading.
mkfifo "$extras/PIPE/fifo"
exec {no_reader}<>"$extras/PIPE/fifo"
exec {pipe_out}>"$extras/PIPE/fifo"
exec {no_reader}<&-
run_straight "$extras/PIPE" -c </dev/null >&"$pipe_out"
exec {pipe_out}>&-
extra_result broken_pipe \
    "$(run_problems "$extras/PIPE" 1 <(printf 'stdout: Broken pipe\r\n'))"

run_straight "$extras/READ" -c </dev/null >/dev/null
extra_result failed_read \
    "$(run_problems "$extras/READ" 1 <(printf 'zurvo.dat: Input/output error\r\n'))"

# Until FOLDER's screen shows the prompt.
wait_for_prompt() { # folder
    wait_for_screen "$1" 'Hit RET key to quit'
}

# NUL in a console is a device like the console itself, but no console: its end ends the wait.
on_terminal "$extras/NULL_IN" "wine cmd /c RUN.BAT"
end_of_terminal
problems=$(run_problems "$extras/NULL_IN" 1 "$usage_case/err.bin")
[ "$terminal_status" = 0 ] || problems+=" the console session ended with $terminal_status;"
extra_result nul_input_ends_the_wait_in_a_console "$problems"

# The console's own keys: typed ones must not show, and Enter must end the wait with status 1.
folder=$extras/CONSOLE
on_terminal "$folder" "wine '$exe'"
wait_for_prompt "$folder"
# The screen is read once the program has ended: the console takes the keys in order, so an
# echo of the first three would be on it before the Enter ends the wait.
printf 'xyz' >&"$keys"
printf '\r' >&"$keys"
end_of_terminal
problems=""
grep -q 'xyz' "$folder/screen" && problems+=" typed keys were echoed;"
[ "$terminal_status" = 1 ] || problems+=" status $terminal_status;"
grep -q 'Hit RET key to quit' "$folder/screen" || problems+=" no prompt on the screen;"
extra_result console_waits_for_enter_without_echo "$problems"

# A console at code page 437, as on an English Windows: the screen still reads as Japanese there
# (Wine shows the console's UTF-16 to the terminal in the terminal's own UTF-8), and standard
# error redirected from it still gets the Shift_JIS bytes.
folder=$extras/CODE_PAGE
mkdir -p "$folder"
on_terminal "$folder" "LC_ALL=C.UTF-8 wine cmd /c 'chcp 437 >nul & $(windows_path "$exe")'"
wait_for_prompt "$folder"
printf '\r' >&"$keys"
end_of_terminal
problems=""
while IFS= read -r line; do
    grep -qF "$line" "$folder/screen" || problems+=" not on the screen: $line;"
done < <(iconv -f CP932 -t UTF-8 "$usage_case/err.bin" | tr -d '\r' | grep .)
[ "$terminal_status" = 1 ] || problems+=" status $terminal_status;"
rm "$folder/keys"
on_terminal "$folder" "wine cmd /c 'chcp 437 >nul & $(windows_path "$exe") < NUL 2> GOTERR.BIN'"
end_of_terminal
cmp -s "$folder/GOTERR.BIN" "$usage_case/err.bin" || problems+=" redirected: not the Shift_JIS bytes;"
extra_result japanese_screen_on_a_code_page_437_console "$problems"
extras_summary

check_table "$cases_dir" windows && [ "$status" -eq 0 ] && [ "$extras_failed" -eq 0 ]
