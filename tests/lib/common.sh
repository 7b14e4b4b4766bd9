# shellcheck shell=bash
# The plumbing that the test runners and ./release share: argument checks, the table's folders,
# CR LF lines and batch files, bounded waits and runs, background processes ended on every way
# out, a guarded rm -rf, Wine's environment, prefix and console, DOSBox's configuration,
# LibreOffice's conversions, and the comparison of what a run got with what it should have.
# Sourced, never run; bash only.

top_of_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# --- messages and arguments ------------------------------------------------------------------

# A message on standard error, named after the script that says it.
complain() { echo "${0##*/}: $*" >&2; }

# Ends the script with status 2 and its usage unless it was given MIN to MAX arguments (MAX
# "any": no more than MIN needed).
expect_arguments() { # min, max, usage text, the script's argument count
    if [ "$4" -lt "$1" ] || { [ "$2" != any ] && [ "$4" -gt "$2" ]; }; then
        echo "usage: ${0##*/} $3" >&2
        exit 2
    fi
}

# --- files -----------------------------------------------------------------------------------

# Each line of standard input ends in CR LF on standard output, however it ended before.
crlf() { sed 's/\r*$/\r/'; }

# A batch file as Windows takes it: cmd reads it in the console's code page, 932 on a Japanese
# Windows, and its labels want CR LF.
windows_batch() { # the UTF-8 source
    iconv -f UTF-8 -t CP932 "$1" | crlf
}

# Removes the folders or files named, each only if it is inside this tree's build folder or the
# temporary folder (where mktemp makes them): a caller's mistyped or empty path is refused, and so
# are the tree, what it holds outside its build folder and the folders it is in, wherever it lies
# (a clone in the temporary folder included).
remove_tree() { # path...
    local path resolved tree build temporary
    tree=$(realpath -m -- "$top_of_tree")
    build=$tree/build
    temporary=$(realpath -m -- "${TMPDIR:-/tmp}")
    for path in "$@"; do
        resolved=$(realpath -m -- "${path:-/}")
        [[ "$resolved" == "$build"/?* ]] && continue
        if [[ "$resolved" != "$tree" && "$resolved" != "$tree"/* && "$tree" != "$resolved"/* &&
            "$resolved" == "$temporary"/?* ]]; then
            continue
        fi
        complain "refusing to remove '$path': not inside $top_of_tree/build or ${TMPDIR:-/tmp}"
        return 1
    done
    rm -rf -- "$@"
}

# --- the table of cases ----------------------------------------------------------------------

# Fails unless write_cases left a table of cases in the folder (index.txt, one "FOLDER NAME" a
# line): a table that is missing or empty would pass every check without running one.
require_table() { # folder
    [ -s "$1/index.txt" ] && return 0
    complain "no table of cases in $1 (index.txt missing or empty)"
    return 1
}

# The folder of the case named, inside the table's folder.
folder_of() { # table's folder, case name
    local folder
    folder=$(awk -v name="$2" '$2 == name { print $1 }' "$1/index.txt" 2>/dev/null)
    [ -n "$folder" ] || {
        complain "no case $2 in $1/index.txt"
        return 1
    }
    echo "$folder"
}

# An exit status written into a file by a runner, without blanks and line ends.
status_in() { tr -d ' \r\n' 2>/dev/null <"$1" || echo none; }

# The first bytes of a file, for a failure's message.
bytes_in() { od -An -c "$1" 2>/dev/null | tr -s ' \n' ' ' | cut -c1-120 || echo " (none)"; }

# What a run left in FOLDER (GOTST.TXT, GOTERR.BIN and, when a file of it is given, GOTOUT.BIN)
# against what it should have given: nothing when all match.
run_problems() { # folder, status, file of the stderr it should have[, file of the stdout]
    local problems=""
    if [ $# -ge 4 ] && ! cmp -s "$4" "$1/GOTOUT.BIN"; then
        problems+=" stdout$(bytes_in "$1/GOTOUT.BIN");"
    fi
    cmp -s "$3" "$1/GOTERR.BIN" || problems+=" stderr$(bytes_in "$1/GOTERR.BIN");"
    [ "$(status_in "$1/GOTST.TXT")" = "$2" ] ||
        problems+=" status $(status_in "$1/GOTST.TXT") (want $2);"
    echo "$problems"
}

# A case of the table against what the table says it should give.
case_problems() { # case folder
    run_problems "$1" "$(status_in "$1/status.txt")" "$1/err.bin" "$1/out.bin"
}

# Compares every case of the table with what a runner got; the failures are told with the
# first bytes of each stream that differs. Fails on any failure, and on a missing or empty table.
check_table() { # table's folder, label
    local passed=0 failed=0 folder name problems stream file
    require_table "$1" || {
        echo "$2: no cases"
        return 1
    }
    while read -r folder name; do
        problems=$(case_problems "$1/$folder")
        if [ -z "$problems" ]; then
            passed=$((passed + 1))
            continue
        fi
        failed=$((failed + 1))
        echo "FAIL $2 $name ($folder):$problems"
        for stream in out err; do
            file=$1/$folder/GOT${stream^^}.BIN
            if ! cmp -s "$1/$folder/$stream.bin" "$file"; then
                echo "  expected $stream:" && od -c "$1/$folder/$stream.bin" | head -5
                echo "  got $stream:" && od -c "$file" 2>/dev/null | head -5
            fi
        done
    done <"$1/index.txt"
    echo "$2: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# --- checks beside the table -----------------------------------------------------------------
# Each is a name and its problems, none when it passed; set extras_label to the platform first.
extras_label=checks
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

# --- checks that need a tool or a permission -------------------------------------------------
# A check whose tool or permission this machine lacks is skipped, and says so by its name;
# under CI (CI=true), which must run every check, it fails instead. The test files of the other
# languages have their own: ZURVODAT_REQUIRE (tests/e2e/process.h), tests/web/require.js.

# The status that ctest takes for a skip (SKIP_RETURN_CODE).
skipped_status=77

under_ci() { [ "${CI:-}" = true ]; }

# Tells that a check lacks what it needs: "skip NAME: WHY" and status 0 where it may be skipped,
# "FAIL NAME: WHY" and status 1 under CI.
lacking() { # check's name, what it lacks
    if under_ci; then
        echo "FAIL $1: $2, and under CI every check runs"
        return 1
    fi
    echo "skip $1: $2"
}

# For a script that is one check: unless COMMAND holds, ends the script, skipped (status 77)
# or, under CI, failed.
require() { # check's name, what it lacks, command...
    "${@:3}" >/dev/null 2>&1 && return 0
    lacking "$1" "$2" >&2 && exit "$skipped_status"
    exit 1
}

# For a bats test: unless COMMAND holds, skips the test, or fails it under CI.
bats_require() { # what it lacks, command...
    "${@:2}" >/dev/null 2>&1 && return 0
    lacking "$BATS_TEST_DESCRIPTION" "$1" || return 1
    skip "$1"
}

# --- background processes and bounded waits --------------------------------------------------
# Whatever a script starts in the background is ended when the script ends, however it ends:
# a stuck emulator must not outlive its runner, nor a Ctrl-C leave a display server behind.

started=()
exit_commands=()
main_shell=$BASHPID

end_started() {
    local pid command
    # A background command killed before it has become its program still runs the shell's traps.
    [ "$BASHPID" = "$main_shell" ] || return 0
    for pid in "${started[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    started=()
    for command in "${exit_commands[@]}"; do
        eval "$command" || true
    done
}
trap "end_started 2>/dev/null" EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A command to run when the script ends, after its background processes are ended.
on_exit() { exit_commands+=("$1"); }

# Starts COMMAND in the background under a time limit and sets last_started to its process;
# standard input is the caller's, not the empty file that bash gives a background command.
start_bounded() { # seconds, command...
    local seconds=$1
    shift
    timeout --kill-after=10 "$seconds" "$@" <&0 &
    last_started=$!
    started+=("$last_started")
}

# Waits for a process of start_bounded and gives its status; WHAT names it when it took too long.
finish_bounded() { # process, seconds it had, what it was
    local status=0 index
    wait "$1" || status=$?
    for index in "${!started[@]}"; do
        [ "${started[$index]}" != "$1" ] || unset "started[$index]"
    done
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        complain "$3: not done within $2 s; stopped"
    fi
    return "$status"
}

# Runs COMMAND under a time limit. It runs in the background and is waited for, so that a signal
# to the script ends it at once rather than after the command.
bounded() { # seconds, what it is, command...
    local seconds=$1 what=$2
    shift 2
    start_bounded "$seconds" "$@"
    finish_bounded "$last_started" "$seconds" "$what"
}

# Polls COMMAND every tenth of a second until it succeeds; fails once SECONDS have passed.
wait_until() { # seconds, command...
    local ticks=$(($1 * 10))
    shift
    until "$@"; do
        [ "$ticks" -gt 0 ] || return 1
        ticks=$((ticks - 1))
        sleep 0.1
    done
}

# Whether a process still runs: there, and not ended awaiting its parent's wait.
running() { # process
    kill -0 "$1" 2>/dev/null && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

# Polls COMMAND every tenth of a second until it holds while PROCESS runs, the one that is to
# bring it about. Fails once SECONDS have passed, or the moment the process has ended, saying
# WHAT it waited for, and then with the end of the process's LOG.
wait_on() { # process, its log, seconds, what, command...
    local process=$1 log=$2 seconds=$3 what=$4 ticks=$(($3 * 10))
    shift 4
    until "$@" >/dev/null; do
        if ! running "$process"; then
            "$@" >/dev/null && return 0
            complain "gave up waiting for $what: what was to bring it has ended;" \
                "the end of its output ($log):"
            tail -n 20 "$log" >&2
            echo >&2 # the log may end inside a line
            return 1
        fi
        if [ "$ticks" -le 0 ]; then
            complain "gave up waiting for $what: not there within $seconds s"
            return 1
        fi
        ticks=$((ticks - 1))
        sleep 0.1
    done
}

# Watches a process while it runs: one in which nothing has moved on for stall_seconds, as
# COMMAND counts what is done (a number that grows), is stuck, and is stopped then rather than
# at its limit. Fails when it was stopped.
stall_seconds=60
watch_progress() { # process, what it is, command...
    local process=$1 what=$2 done=-1 now quiet=0
    shift 2
    while running "$process"; do
        now=$("$@")
        if [ "$now" -gt "$done" ]; then
            done=$now
            quiet=0
        elif [ $((quiet += 1)) -ge "$stall_seconds" ]; then
            complain "$what: nothing more done within ${stall_seconds}s; stopped"
            kill "$process" 2>/dev/null || true
            return 1
        fi
        sleep 1
    done
}

# --- mounts of a test's own ------------------------------------------------------------------

# Mounts a file system of its own (a small tmpfs) on FOLDER, made if need be, and unmounts it
# when the script ends, however it ends. Fails where mounting is refused (not root, say), and
# then mounts nothing.
mount_scratch() { # folder
    mkdir -p "$1" || return 1
    mount -t tmpfs -o size=1m,nosuid,nodev zurvodat-test "$1" 2>/dev/null || return 1
    on_exit "umount -l $(printf '%q' "$1")"
}

# Whether a file system of a test's own may be mounted here: root, where a container allows it.
mounts_allowed() {
    local probe status=0
    probe=$(mktemp -d) || return 1
    if mount -t tmpfs -o size=1m zurvodat-probe "$probe" 2>/dev/null; then
        umount "$probe" || status=1
    else
        status=1
    fi
    rmdir "$probe"
    return "$status"
}

# Unmounts what a run stopped before its clean-up (by SIGKILL) left mounted under FOLDER, so
# that the folder can be removed.
unmount_leftovers() { # folder
    local target
    while read -r target; do
        [[ "$target" != "$1"/* ]] || umount -l "$target" || return 1
    done < <(findmnt -rn -o TARGET 2>/dev/null)
}

# --- emulators -------------------------------------------------------------------------------

# Wine with its own prefix, silent, and without .NET or an HTML engine: nothing here needs them,
# and their installers would want a display. Its server is ended with the script.
wine_environment() { # prefix
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    on_exit 'timeout 30 wineserver -k 2>/dev/null'
}

# Wine maps drive Z: to the root of the file system.
windows_path() { # unix path
    printf 'Z:%s' "${1//\//\\}"
}

# Makes the wine prefix of wine_environment unless it is there; it is kept from run to run, as
# making one takes far longer than what runs in it.
make_wine_prefix() { # seconds it may take
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    echo "making the wine prefix $WINEPREFIX (once)"
    remove_tree "$WINEPREFIX"
    # The registry reaches the disk when the server ends, so wait for that too.
    if ! bounded "$1" "making the wine prefix" sh -c 'wineboot -i && wineserver -w' </dev/null
    then
        remove_tree "$WINEPREFIX"
        complain "making the wine prefix failed or took over ${1}s"
        return 1
    fi
}

# A Windows console on a pseudo-terminal that script(1) makes: on_terminal FOLDER COMMAND starts
# COMMAND (for sh) there, its screen in FOLDER/screen, within terminal_timeout seconds; keys go
# to the descriptor $keys, and end_of_terminal sets $terminal_status once COMMAND has ended.
# While the key pipe is opened, a descriptor that reads it too is held (and kept from the
# child), so that no open can wait.
terminal_timeout=60
on_terminal() { # folder, command
    local hold
    mkfifo "$1/keys"
    exec {hold}<>"$1/keys"
    cd "$1" || return 1
    start_bounded "$terminal_timeout" script -qfec "$2" /dev/null <keys >screen 2>&1 {hold}<&-
    cd - >/dev/null || return 1
    exec {keys}>"$1/keys"
    exec {hold}<&-
    session=$last_started
    session_command=$2
}
# Until FOLDER's screen shows TEXT, within the terminal's limit. Keys may come before the
# program reads: the console holds them, and echoes a key only as a read in line mode takes it.
# A session that has ended ends the wait, its screen shown.
wait_for_screen() { # folder, text
    wait_on "$session" "$1/screen" "$terminal_timeout" "\"$2\" on the screen in $1" \
        grep -qsF -- "$2" "$1/screen"
}
# shellcheck disable=SC2034 # terminal_status is the caller's to read
end_of_terminal() {
    terminal_status=0
    finish_bounded "$session" "$terminal_timeout" "$session_command in a console" ||
        terminal_status=$?
    exec {keys}>&-
}

# A DOSBox configuration with FOLDER as drive C:, current, and then the autoexec lines given.
# No sound, joystick or serial device: nothing here needs them and a headless machine has none.
dosbox_conf() { # folder, autoexec line...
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
mount c "$1"
c:
CONF
    shift
    printf '%s\n' "$@"
}

# Starts DOSBox on a configuration in the background, its output in LOG, through the command
# given before it if any (another user's, say); finish_dosbox waits.
start_dosbox() { # seconds, configuration, log[, command before dosbox...]
    start_bounded "$1" "${@:4}" dosbox -conf "$2" -exit </dev/null >"$3" 2>&1
}

# Waits for start_dosbox's DOSBox; a failure is told with the end of its log.
finish_dosbox() { # process, seconds, log
    local status=0
    finish_bounded "$1" "$2" "DOSBox ($3)" || status=$?
    if [ "$status" -ne 0 ]; then
        complain "DOSBox ended with status $status; the end of its log:"
        tail -20 "$3" >&2
        echo >&2 # the log may end inside a line
    fi
    return "$status"
}

# DOSBox on a configuration, headless, bounded.
run_dosbox() { # seconds, configuration, log[, command before dosbox...]
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy start_dosbox "$@"
    finish_dosbox "$last_started" "$1" "$3"
}

# --- LibreOffice -----------------------------------------------------------------------------

# LibreOffice, headless, converts the files into FORMAT (an extension: fods, pdf) in a folder,
# with a profile of its own in PROFILE so that no user's settings or running instance take part;
# options before the files (--infilter=...) go with them. Bounded: it can stop answering, and it
# ends with status 0 even when it converted nothing, so every file's result is looked for. What
# it said is in the folder's soffice.log, shown when it fails.
soffice_convert() { # seconds, profile folder, output folder, format, [option...] file...
    local seconds=$1 profile=$2 into=$3 format=$4 argument name
    shift 4
    mkdir -p "$into"
    if ! bounded "$seconds" "LibreOffice converting to $format" \
        soffice -env:UserInstallation="file://$(realpath -m "$profile")" --headless \
        --convert-to "$format" --outdir "$into" "$@" </dev/null >"$into/soffice.log" 2>&1; then
        cat "$into/soffice.log" >&2
        return 1
    fi
    for argument in "$@"; do
        [[ "$argument" != -* ]] || continue
        name=${argument##*/}
        [ -s "$into/${name%.*}.$format" ] && continue
        complain "LibreOffice made no $format of $argument; it said:"
        cat "$into/soffice.log" >&2
        return 1
    done
}
