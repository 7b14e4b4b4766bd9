#!/usr/bin/env bash
# Runs the end-to-end table against the MS-DOS build, all cases in one headless DOSBox session:
#   run_cases.sh WRITE_CASES DOS_BUILD_DIR WORK_DIR
# WRITE_CASES (the host-built tests/e2e/write_cases) lays the cases out in WORK_DIR, which
# becomes drive C:. One generated batch file runs each case in its folder as
#   C:\LAUNCH.COM GOTERR.BIN C:\ZURVODAT.COM ARGUMENTS <STDIN.BIN >GOTOUT.BIN
# (LAUNCH.COM, built by the dos preset from tests/dos/launch.cpp, points handle 2 at GOTERR.BIN,
# since the DOS shell can't redirect standard error) and then writes the exit status, read back
# through IF ERRORLEVEL, into GOTST.TXT; tests/e2e/check_cases.sh compares them with the table.
#
# The same session runs checks that only the DOS build can show (as the host tests do for
# Linux): a command tail with tabs and runs of blanks splits as the DOS shell's would; a folder
# named ZURVO.DAT gives "zurvo.dat: Permission denied"; conversions onto a small floppy image
# until it is full must, once the disk is full, end in "stdout: No space left on device" and
# status 1, never in success; too little memory is told on standard error; a log that may not
# be written converts (a session of its own, see read_only_log); and NUL as standard
# input ends the usage wait (last, since it would hang the session otherwise).
#
# A second session runs DOSBox in a virtual X display (Xvfb) and types into its window with
# xdotool: the console's key wait must echo no key and end at Enter with status 1. The screen's
# text, written out by LAUNCH.COM afterwards, shows what the keys did; a screenshot taken as
# the keys go in is kept in WORK_DIR/KEYS/screen.png.
#
# DOSBOX_TIMEOUT (seconds, 300 unless set) bounds each session; a session that runs out, or in
# which no run has ended for a minute, is stopped, and the case it was in is named.
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 3 3 "WRITE_CASES DOS_BUILD_DIR WORK_DIR" $#
write_cases=$1
dos_build=$2
work=$3

remove_tree "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
"$write_cases" "$work"
require_table "$work"
cp "$dos_build/zurvodat.com" "$work/ZURVODAT.COM"
cp "$dos_build/launch.com" "$work/LAUNCH.COM"

# STATUS.BAT FILE writes the exit status of the command before it into FILE. IF ERRORLEVEL n
# holds for a status of n or more, so the tests run from 255 down. No IF line redirects: the
# DOSBox shell opens an IF line's redirection even when the condition is false.
{
    echo "@ECHO OFF"
    for ((n = 255; n >= 1; n--)); do echo "IF ERRORLEVEL $n GOTO S$n"; done
    echo "ECHO 0 >%1"
    echo "GOTO END"
    for ((n = 255; n >= 1; n--)); do
        echo ":S$n"
        echo "ECHO $n >%1"
        echo "GOTO END"
    done
    echo ":END"
} | crlf >"$work/STATUS.BAT"

# The DOS shell passes a command tail, not a list: an argument can't hold a blank or a tab or
# be empty, and <, > and | would be taken as redirections. No case may need one.
dos_arguments() { # case folder
    local tail="" argument
    while IFS= read -r argument; do
        if [ -z "$argument" ] || [[ "$argument" =~ [[:blank:]\<\>\|] ]]; then
            complain "case $1 has an argument the DOS shell can't pass: '$argument'"
            return 1
        fi
        tail+=" ${argument//%/%%}"
    done <"$work/$1/args.txt"
    printf '%s' "$tail"
}

# A blank 160 KiB FAT12 floppy (8 sectors a track, one side, 40 tracks): boot sector with its
# parameter block, two one-sector FATs, a root folder of 64 entries, 313 free clusters.
make_floppy() { # file
    head -c 163840 /dev/zero >"$1"
    put() { printf '%b' "$2" | dd of="$1" bs=1 seek="$3" conv=notrunc status=none; }
    put "$1" '\xEB\x3C\x90MSDOS5.0\x00\x02\x01\x01\x00\x02\x40\x00\x40\x01\xFE\x01\x00\x08\x00\x01\x00' 0
    put "$1" '\x55\xAA' 510
    put "$1" '\xFE\xFF\xFF' 512
    put "$1" '\xFE\xFF\xFF' 1024
}

# Conversions of the full ring onto the floppy, more of them than it holds, so that the first
# fit and the last meet the full disk.
full_runs=14
full_ring=$(folder_of "$work" convert_full_ring)
# A case again, with a tail that must split into the same arguments.
cp -r "$work/$(folder_of "$work" convert_dash_c)" "$work/TAIL"
tab=$'\t'
mkdir "$work/FULL"
cp "$work/$full_ring/zurvo.dat" "$work/FULL/"
make_floppy "$work/FLOPPY.IMG"
mkdir -p "$work/FOLDER/ZURVO.DAT"
mkdir "$work/NULLIN" "$work/SMALL" "$work/KEYS"
cp "$work/$full_ring/zurvo.dat" "$work/SMALL/"
cp -r "$work/$full_ring" "$work/READONLY"
# Free memory for the program between the size of its image (which DOS must load) and what
# it needs, from the linker's map: the start-up's check must refuse it.
needed=$(($(awk '/dos_memory_paragraphs = / { print $1 }' "$dos_build/zurvodat.map")))
loaded=$(((256 + $(stat -c %s "$work/ZURVODAT.COM") + 15) / 16))
small_memory=$(((needed + loaded) / 2))

# The session's batch, and each run's name and status file in the order it runs them: a session
# that runs out of time stopped in the first run without its status.
batch=("@ECHO OFF")
runs=()
add_run() { # name, folder, LAUNCH.COM's command tail, status file
    batch+=("REM $1" "CD \\$2" "C:\\LAUNCH.COM $3" "CALL C:\\STATUS.BAT $4" "CD \\")
    runs+=("$2/$4 $1")
}
while read -r folder name; do
    arguments=$(dos_arguments "$folder")
    add_run "$name" "$folder" "GOTERR.BIN C:\\ZURVODAT.COM$arguments <STDIN.BIN >GOTOUT.BIN" GOTST.TXT
done <"$work/index.txt"
add_run tail_of_tabs_and_blanks TAIL \
    "GOTERR.BIN C:\\ZURVODAT.COM $tab  -c $tab <STDIN.BIN >GOTOUT.BIN" GOTST.TXT
add_run folder_in_place_of_file FOLDER "GOTERR.BIN C:\\ZURVODAT.COM -c <NUL >GOTOUT.BIN" GOTST.TXT
for ((i = 1; i <= full_runs; i++)); do
    add_run "disk_full (run $i)" FULL "ERR$i.BIN C:\\ZURVODAT.COM -c <NUL >A:\\OUT$i.CSV" ST$i.TXT
done
add_run too_little_memory SMALL \
    "-m $small_memory GOTERR.BIN C:\\ZURVODAT.COM -c <NUL >GOTOUT.BIN" GOTST.TXT
add_run nul_input_ends_the_wait NULLIN "GOTERR.BIN C:\\ZURVODAT.COM <NUL >GOTOUT.BIN" GOTST.TXT
batch+=(EXIT)
printf '%s\n' "${batch[@]}" | crlf >"$work/RUN.BAT"

stopped_in() {
    local run
    for run in "${runs[@]}"; do
        [ -f "$work/${run%% *}" ] || {
            echo "${run#* }"
            return
        }
    done
    echo "none of the runs (all of them ended)"
}

# How many of the runs have ended, each by writing its status file.
runs_ended() {
    local run ended=0
    for run in "${runs[@]}"; do
        [ ! -f "$work/${run%% *}" ] || ended=$((ended + 1))
    done
    echo "$ended"
}

session_seconds=${DOSBOX_TIMEOUT:-300}
dosbox_conf "$work" "imgmount a \"$work/FLOPPY.IMG\" -t floppy" RUN.BAT >"$work/dosbox.conf"
echo "DOS: zurvodat.com is $(stat -c %s "$work/ZURVODAT.COM") bytes"
session=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy start_dosbox "$session_seconds" "$work/dosbox.conf" \
    "$work/dosbox.log"
watch_progress "$last_started" "the DOSBox session" runs_ended || session=1
finish_dosbox "$last_started" "$session_seconds" "$work/dosbox.log" || session=$?
[ "$session" -eq 0 ] || complain "the DOSBox session stopped in $(stopped_in)"

extras_label=dos
extra_result tail_of_tabs_and_blanks "$(case_problems "$work/TAIL")"

extra_result folder_in_place_of_file \
    "$(run_problems "$work/FOLDER" 1 <(printf 'zurvo.dat: Permission denied\r\n') /dev/null)"

# Successes until the disk is full, then only the write error.
problems=""
full_seen=0
for ((i = 1; i <= full_runs; i++)); do
    status=$(status_in "$work/FULL/ST$i.TXT")
    if [ "$status" = 1 ] && cmp -s "$work/FULL/ERR$i.BIN" \
        <(printf 'stdout: No space left on device\r\n'); then
        full_seen=$((full_seen + 1))
    elif [ "$full_seen" -gt 0 ] || [ "$status" != 0 ] || [ -s "$work/FULL/ERR$i.BIN" ]; then
        problems+=" run $i: status $status, stderr$(bytes_in "$work/FULL/ERR$i.BIN");"
    fi
done
[ "$full_seen" -gt 0 ] || problems+=" no run met the full disk;"
extra_result disk_full "$problems"
# A log that may not be written must still convert: it is opened for reading only. DOSBox
# refuses a write access only where the host refuses it (the read-only attribute of its FAT
# images it ignores), and root passes by host permissions, so a runner that is root starts
# this session as nobody. nobody may not reach the work folder (a clone in a private temporary
# folder), so that session's drive C: is a folder of its own that anyone may enter, and its
# results come back into the case's folder. Its problems go into read_only_problems.
read_only_log() {
    local folder=$work/READONLY drive=$work as_user=() status=0
    read_only_problems=""
    if [ "$(id -u)" -eq 0 ]; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        drive=$(mktemp -d)
        chmod 0755 "$drive"
        cp "$work/LAUNCH.COM" "$work/ZURVODAT.COM" "$work/STATUS.BAT" "$drive/"
        cp -r "$folder" "$drive/READONLY"
    fi
    chmod 0444 "$drive/READONLY/zurvo.dat"
    chmod 0777 "$drive/READONLY"
    dosbox_conf "$drive" 'CD \READONLY' \
        'C:\LAUNCH.COM GOTERR.BIN C:\ZURVODAT.COM -c <NUL >GOTOUT.BIN' \
        'CALL C:\STATUS.BAT GOTST.TXT' EXIT >"$drive/readonly.conf"
    run_dosbox "$session_seconds" "$drive/readonly.conf" "$work/readonly.log" "${as_user[@]}" ||
        status=$?
    if [ "$drive" != "$work" ]; then
        cp "$drive"/READONLY/GOT* "$folder/" 2>/dev/null || true
        remove_tree "$drive"
    fi
    [ "$status" -eq 0 ] || read_only_problems+=" DOSBox ended with $status;"
    read_only_problems+=$(case_problems "$folder")
}
read_only_log
extra_result read_only_log "$read_only_problems"
extra_result too_little_memory \
    "$(run_problems "$work/SMALL" 1 <(printf 'Not enough memory\r\n') /dev/null)"
extra_result nul_input_ends_the_wait "$(run_problems "$work/NULLIN" 1 \
    "$work/$(folder_of "$work" usage_without_arguments)/err.bin" /dev/null)"

# Starts Xvfb on a display it finds free and exports DISPLAY once clients can connect; a
# server that has gone by then (another one took the display meanwhile) is started again.
display_seconds=30
start_display() { # folder for the display's number and the server's log
    local try
    for try in 1 2 3; do
        rm -f "$1/display"
        start_bounded "$session_seconds" Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp \
            3>"$1/display" 2>"$1/xvfb.log" </dev/null
        display_server=$last_started
        wait_on "$display_server" "$1/xvfb.log" "$display_seconds" "display number from Xvfb" \
            test -s "$1/display" || true
        DISPLAY=:$(cat "$1/display" 2>/dev/null || true)
        export DISPLAY
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        complain "no X display on try $try of 3"
        end_display
    done
    return 1
}
end_display() {
    kill "$display_server" 2>/dev/null || true
    finish_bounded "$display_server" "$session_seconds" Xvfb 2>/dev/null || true
}

# DOSBox's window, once it has one.
dosbox_window() { xdotool search --name DOSBox 2>/dev/null | head -n 1 | grep .; }

# What DOSBox says when it could not open its display: it ends at once.
no_display_told='Can.t init SDL|open X11 display|No available video device'

# Starts DOSBox on the key wait's configuration on a fresh display and waits for its batch to
# run, watching it: sets $dosbox. A DOSBox that could not open its display is started again,
# once, on another fresh display, and says so; one that ended otherwise is not.
start_key_session() { # folder
    local try
    for try in 1 2; do
        start_display "$1" || return 1
        SDL_AUDIODRIVER=dummy start_dosbox "$session_seconds" "$work/keys.conf" "$work/keys.log"
        dosbox=$last_started
        # Keys typed before the program reads wait in the keyboard's buffer, which the batch
        # only peeks at, so once the batch runs they may come; the window must be there too.
        wait_on "$dosbox" "$work/keys.log" "$session_seconds" "READY.TXT from the batch" \
            test -f "$1/READY.TXT" && return 0
        running "$dosbox" || [ "$try" -eq 2 ] ||
            ! grep -qE "$no_display_told" "$work/keys.log" || {
            complain "DOSBox could not open display $DISPLAY; trying once more on a fresh display"
            finish_dosbox "$dosbox" "$session_seconds" "$work/keys.log" 2>/dev/null || true
            end_display
            continue
        }
        return 1
    done
}

# The console's key wait, typed into DOSBox's window; its problems go into key_problems. A tool
# that fails here is one of them, never the end of the runner.
key_wait() {
    local folder=$work/KEYS window status=0
    key_problems=""
    dosbox_conf "$work" 'CD \KEYS' 'ECHO ready >READY.TXT' 'C:\ZURVODAT.COM' \
        'CALL C:\STATUS.BAT ST.TXT' 'C:\LAUNCH.COM -s SCREEN.TXT' EXIT >"$work/keys.conf"
    dosbox=""
    if ! start_key_session "$folder"; then
        key_problems+=" the batch never started;"
    elif wait_on "$dosbox" "$work/keys.log" "$session_seconds" "DOSBox window" dosbox_window
    then
        window=$(dosbox_window) || true
        xdotool mousemove --window "$window" 50 50 windowfocus "$window" 2>/dev/null || true
        xdotool type --delay 100 xyz || key_problems+=" keys not typed;"
        # A picture for a look afterwards; the check is the screen's text, which the batch
        # writes once the program has ended, and so after any echo of the keys before Enter.
        import -window root "$folder/screen.png" || key_problems+=" no screenshot;"
        xdotool key Return || key_problems+=" Enter not typed;"
    else
        key_problems+=" no DOSBox window;"
    fi
    if [ -n "$dosbox" ]; then
        # A DOSBox that got no keys would wait on for them: the failure is known already.
        [ -z "$key_problems" ] || kill "$dosbox" 2>/dev/null || true
        finish_dosbox "$dosbox" "$session_seconds" "$work/keys.log" || status=$?
        [ "$status" -eq 0 ] || key_problems+=" DOSBox ended with $status;"
    fi
    end_display
    [ "$(status_in "$folder/ST.TXT")" = 1 ] || key_problems+=" status $(status_in "$folder/ST.TXT");"
    # The prompt's row holds the prompt alone: no key was echoed after it.
    grep -qx '\[Hit RET key to quit\] *'$'\r' "$folder/SCREEN.TXT" 2>/dev/null ||
        key_problems+=" the prompt's row is not the prompt alone;"
    if grep -q '[xyz]\{3\}' "$folder/SCREEN.TXT" 2>/dev/null; then
        key_problems+=" keys shown on the screen;"
    fi
}
key_wait
extra_result console_key_wait "$key_problems"
extras_summary

check_table "$work" dos && [ "$session" -eq 0 ] && [ "$extras_failed" -eq 0 ]
