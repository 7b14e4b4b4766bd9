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
# named ZURVO.DAT gives "zurvo.dat: Permission denied"; and conversions onto a small floppy
# image until it is full must, once the disk is full, end in "stdout: No space left on device"
# and status 1, never in success.
#
# DOSBOX_TIMEOUT (seconds, 300 unless set) bounds the session, so a hang can't stall a run.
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
    echo "EXIT"
} | dos_lines >"$work/RUN.BAT"

cat >"$work/dosbox.conf" <<CONF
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
imgmount a "$work/FLOPPY.IMG" -t floppy
c:
RUN.BAT
CONF

echo "DOS: zurvodat.com is $(stat -c %s "$work/ZURVODAT.COM") bytes"
timeout_seconds=${DOSBOX_TIMEOUT:-300}
set +e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=10 "$timeout_seconds" \
    dosbox -conf "$work/dosbox.conf" -exit >"$work/dosbox.log" 2>&1
session=$?
set -e
if [ "$session" -ne 0 ]; then
    echo "run_cases.sh: DOSBox ended with status $session" \
        "(124: not done within ${timeout_seconds}s); the end of its log:" >&2
    tail -20 "$work/dosbox.log" >&2
fi

extras_passed=0
extras_failed=0
extra_result() { # name, problems (empty: passed)
    if [ -z "$2" ]; then
        extras_passed=$((extras_passed + 1))
    else
        extras_failed=$((extras_failed + 1))
        echo "FAIL dos $1:$2"
    fi
}
status_in() { tr -d ' \r\n' 2>/dev/null <"$1" || echo none; }
# The first bytes of a file, for a failure's message.
bytes_in() { od -An -c "$1" 2>/dev/null | tr -s ' \n' ' ' | cut -c1-120 || echo " (none)"; }

as_expected() { # case folder: what it got, against what it should have
    local problems=""
    cmp -s "$1/out.bin" "$1/GOTOUT.BIN" || problems+=" stdout$(bytes_in "$1/GOTOUT.BIN");"
    cmp -s "$1/err.bin" "$1/GOTERR.BIN" || problems+=" stderr$(bytes_in "$1/GOTERR.BIN");"
    [ "$(status_in "$1/GOTST.TXT")" = "$(status_in "$1/status.txt")" ] ||
        problems+=" status $(status_in "$1/GOTST.TXT");"
    echo "$problems"
}
extra_result tail_of_tabs_and_blanks "$(as_expected "$work/TAIL")"

problems=""
[ "$(status_in "$work/FOLDER/GOTST.TXT")" = 1 ] ||
    problems+=" status $(status_in "$work/FOLDER/GOTST.TXT");"
cmp -s "$work/FOLDER/GOTERR.BIN" <(printf 'zurvo.dat: Permission denied\r\n') ||
    problems+=" stderr$(bytes_in "$work/FOLDER/GOTERR.BIN");"
[ -f "$work/FOLDER/GOTOUT.BIN" ] && [ ! -s "$work/FOLDER/GOTOUT.BIN" ] || problems+=" stdout;"
extra_result folder_in_place_of_file "$problems"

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
echo "dos-only checks: $extras_passed passed, $extras_failed failed"

"$here/../e2e/check_cases.sh" "$work" dos && [ "$session" -eq 0 ] && [ "$extras_failed" -eq 0 ]
