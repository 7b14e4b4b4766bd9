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
# text, written out by LAUNCH.COM afterwards, shows what the keys did; a screenshot of it is
# kept in WORK_DIR/KEYS/screen.png.
#
# DOSBOX_TIMEOUT (seconds, 300 unless set) bounds each session, so a hang can't stall a run.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: run_cases.sh WRITE_CASES DOS_BUILD_DIR WORK_DIR" >&2
    exit 2
fi
write_cases=$1
dos_build=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
"$write_cases" "$work"
cp "$dos_build/zurvodat.com" "$work/ZURVODAT.COM"
cp "$dos_build/launch.com" "$work/LAUNCH.COM"

# DOS batch files want CR LF.
dos_lines() { sed 's/$/\r/'; }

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
} | dos_lines >"$work/STATUS.BAT"

# The DOS shell passes a command tail, not a list: an argument can't hold a blank or a tab or
# be empty, and <, > and | would be taken as redirections. No case may need one.
dos_arguments() { # case folder
    local tail="" argument
    while IFS= read -r argument; do
        if [ -z "$argument" ] || [[ "$argument" =~ [[:blank:]\<\>\|] ]]; then
            echo "run_cases.sh: case $1 has an argument the DOS shell can't pass: '$argument'" >&2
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
    put() { printf "$2" | dd of="$1" bs=1 seek="$3" conv=notrunc status=none; }
    put "$1" '\xEB\x3C\x90MSDOS5.0\x00\x02\x01\x01\x00\x02\x40\x00\x40\x01\xFE\x01\x00\x08\x00\x01\x00' 0
    put "$1" '\x55\xAA' 510
    put "$1" '\xFE\xFF\xFF' 512
    put "$1" '\xFE\xFF\xFF' 1024
}

# Conversions of the full ring (about 14 KB of rows each) onto the floppy: the first eleven
# fit, the twelfth meets the full disk.
full_runs=14
folder_of() { # case name
    local folder
    folder=$(awk -v name="$1" '$2 == name { print $1 }' "$work/index.txt")
    [ -n "$folder" ] || { echo "run_cases.sh: no case $1" >&2; return 1; }
    echo "$folder"
}
full_ring=$(folder_of convert_full_ring)
# A case again, with a tail that must split into the same arguments.
cp -r "$work/$(folder_of convert_dash_c)" "$work/TAIL"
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

{
    echo "@ECHO OFF"
    while read -r folder name; do
        arguments=$(dos_arguments "$folder")
        echo "REM $name"
        echo "CD \\$folder"
        echo "C:\\LAUNCH.COM GOTERR.BIN C:\\ZURVODAT.COM$arguments <STDIN.BIN >GOTOUT.BIN"
        echo "CALL C:\\STATUS.BAT GOTST.TXT"
        echo "CD \\"
    done <"$work/index.txt"
    echo "REM a tail of tabs and blanks around the switch"
    echo "CD \\TAIL"
    echo "C:\\LAUNCH.COM GOTERR.BIN C:\\ZURVODAT.COM $tab  -c $tab <STDIN.BIN >GOTOUT.BIN"
    echo "CALL C:\\STATUS.BAT GOTST.TXT"
    echo "CD \\"
    echo "REM a folder in the file's place"
    echo "CD \\FOLDER"
    echo "C:\\LAUNCH.COM GOTERR.BIN C:\\ZURVODAT.COM -c <NUL >GOTOUT.BIN"
    echo "CALL C:\\STATUS.BAT GOTST.TXT"
    echo "CD \\"
    echo "REM disk full"
    echo "CD \\FULL"
    for ((i = 1; i <= full_runs; i++)); do
        echo "C:\\LAUNCH.COM ERR$i.BIN C:\\ZURVODAT.COM -c <NUL >A:\\OUT$i.CSV"
        echo "CALL C:\\STATUS.BAT ST$i.TXT"
    done
    echo "CD \\"
    echo "REM too little memory"
    echo "CD \\SMALL"
    echo "C:\\LAUNCH.COM -m $small_memory GOTERR.BIN C:\\ZURVODAT.COM -c <NUL >GOTOUT.BIN"
    echo "CALL C:\\STATUS.BAT GOTST.TXT"
    echo "CD \\"
    echo "REM NUL as standard input"
    echo "CD \\NULLIN"
    echo "C:\\LAUNCH.COM GOTERR.BIN C:\\ZURVODAT.COM <NUL >GOTOUT.BIN"
    echo "CALL C:\\STATUS.BAT GOTST.TXT"
    echo "CD \\"
    echo "EXIT"
} | dos_lines >"$work/RUN.BAT"

# A DOSBox configuration with these autoexec lines after drive C: is mounted and made current.
dosbox_conf() { # autoexec line...
    cat <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[autoexec]
mount c "$work"
c:
CONF
    printf '%s\n' "$@"
}
dosbox_conf "imgmount a \"$work/FLOPPY.IMG\" -t floppy" RUN.BAT >"$work/dosbox.conf"

timeout_seconds=${DOSBOX_TIMEOUT:-300}
# Runs DOSBox on a configuration; its log goes to WORK_DIR/NAME.log. Status as DOSBox's.
run_dosbox() { # name
    local status=0
    timeout --kill-after=10 "$timeout_seconds" \
        dosbox -conf "$work/$1.conf" -exit >"$work/$1.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "run_cases.sh: DOSBox ended with status $status" \
            "(124: not done within ${timeout_seconds}s); the end of its log:" >&2
        tail -20 "$work/$1.log" >&2
    fi
    return "$status"
}

echo "DOS: zurvodat.com is $(stat -c %s "$work/ZURVODAT.COM") bytes"
session=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy run_dosbox dosbox || session=$?

extras_label=dos
. "$here/../e2e/extra_checks.sh"
# A run that must end with this status and standard error, and nothing on standard output.
quiet_outcome() { # folder, status, file with the standard error it should have
    outcome "$@"
    [ -f "$1/GOTOUT.BIN" ] && [ ! -s "$1/GOTOUT.BIN" ] || echo " stdout$(bytes_in "$1/GOTOUT.BIN");"
}

as_expected() { # case folder: what it got, against what it should have
    local problems=""
    cmp -s "$1/out.bin" "$1/GOTOUT.BIN" || problems+=" stdout$(bytes_in "$1/GOTOUT.BIN");"
    cmp -s "$1/err.bin" "$1/GOTERR.BIN" || problems+=" stderr$(bytes_in "$1/GOTERR.BIN");"
    [ "$(status_in "$1/GOTST.TXT")" = "$(status_in "$1/status.txt")" ] ||
        problems+=" status $(status_in "$1/GOTST.TXT");"
    echo "$problems"
}
extra_result tail_of_tabs_and_blanks "$(as_expected "$work/TAIL")"

extra_result folder_in_place_of_file \
    "$(quiet_outcome "$work/FOLDER" 1 <(printf 'zurvo.dat: Permission denied\r\n'))"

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
# this session as nobody.
read_only_log() {
    local folder=$work/READONLY as_user=() problems=""
    [ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 0444 "$folder/zurvo.dat"
    chmod 0777 "$folder"
    dosbox_conf 'CD \READONLY' 'C:\LAUNCH.COM GOTERR.BIN C:\ZURVODAT.COM -c <NUL >GOTOUT.BIN' \
        'CALL C:\STATUS.BAT GOTST.TXT' EXIT >"$work/readonly.conf"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --kill-after=10 "$timeout_seconds" \
        "${as_user[@]}" dosbox -conf "$work/readonly.conf" -exit >"$work/readonly.log" 2>&1 ||
        problems+=" DOSBox ended with $?;"
    echo "$problems$(as_expected "$folder")"
}
extra_result read_only_log "$(read_only_log)"
extra_result too_little_memory "$(quiet_outcome "$work/SMALL" 1 <(printf 'Not enough memory\r\n'))"
extra_result nul_input_ends_the_wait \
    "$(quiet_outcome "$work/NULLIN" 1 "$work/$(folder_of usage_without_arguments)/err.bin")"

# Starts Xvfb on a display it finds free and exports DISPLAY once clients can connect; a
# server that has gone by then (another one took the display meanwhile) is started again.
start_display() {
    local try waited
    for try in 1 2 3; do
        rm -f "$work/KEYS/display"
        Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/KEYS/display" 2>/dev/null &
        display_server=$!
        waited=0
        until [ -s "$work/KEYS/display" ] || [ "$waited" -ge 300 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        export DISPLAY=:$(cat "$work/KEYS/display")
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        kill "$display_server" 2>/dev/null
        wait "$display_server" 2>/dev/null
    done
    return 1
}

# The console's key wait, typed into DOSBox's window.
key_wait() {
    local folder=$work/KEYS problems="" dosbox window waited=0 status=0
    dosbox_conf 'CD \KEYS' 'ECHO ready >READY.TXT' 'C:\ZURVODAT.COM' 'CALL C:\STATUS.BAT ST.TXT' \
        'C:\LAUNCH.COM -s SCREEN.TXT' EXIT >"$work/keys.conf"
    start_display || problems+=" no virtual display;"
    SDL_AUDIODRIVER=dummy run_dosbox keys &
    dosbox=$!
    waited=0
    until [ -f "$folder/READY.TXT" ] || [ "$waited" -ge 600 ]; do sleep 0.1; waited=$((waited + 1)); done
    sleep 1 # the program starts to wait just after the batch has written READY.TXT
    window=$(xdotool search --name DOSBox | head -n 1)
    if [ -z "$window" ]; then
        problems+=" no DOSBox window;"
    else
        xdotool mousemove --window "$window" 50 50 windowfocus "$window" 2>/dev/null || true
        xdotool type --delay 100 xyz
        sleep 1
        import -window root "$folder/screen.png"
        xdotool key Return
    fi
    wait "$dosbox" || status=$?
    kill "$display_server" 2>/dev/null
    wait "$display_server" 2>/dev/null
    [ "$status" -eq 0 ] || problems+=" DOSBox ended with $status;"
    [ "$(status_in "$folder/ST.TXT")" = 1 ] || problems+=" status $(status_in "$folder/ST.TXT");"
    # The prompt's row holds the prompt alone: no key was echoed after it.
    grep -qx '\[Hit RET key to quit\] *'$'\r' "$folder/SCREEN.TXT" 2>/dev/null ||
        problems+=" the prompt's row is not the prompt alone;"
    grep -q '[xyz]\{3\}' "$folder/SCREEN.TXT" 2>/dev/null && problems+=" keys shown on the screen;"
    echo "$problems"
}
extra_result console_key_wait "$(key_wait)"
extras_summary

"$here/../e2e/check_cases.sh" "$work" dos && [ "$session" -eq 0 ] && [ "$extras_failed" -eq 0 ]
