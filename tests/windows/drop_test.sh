#!/usr/bin/env bash
# Drops logs on zurvodat-drop.exe under Wine, as Explorer does (each log's full path an
# argument, quoted only where it holds a blank, in a console window of its own), and checks what
# the window shows and what it leaves beside each log:
#   drop_test.sh WORK_DIR ZURVODAT_EXE
# zurvodat-drop.exe is taken from beside ZURVODAT_EXE, as the zip has them, and both go into a
# folder whose path has blanks and Japanese, as an owner's may. Each case has a folder of its
# own, which is also the current folder of its drop, left in WORK_DIR/drop; the wine prefix is
# WORK_DIR/wineprefix, kept.
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 2 "WORK_DIR ZURVODAT_EXE" $#
work=$(realpath "$1")
exe=$(realpath "$2")
examples=$top_of_tree/examples
# A console's lines are 80 columns, as an owner's window is, and a dropped path's line must not
# wrap wherever the tree stands: the cases are made in a folder of a short path of their own,
# and moved to WORK_DIR/drop when the test ends, to be looked at.
drop=$(mktemp -d /tmp/zurvodat-drop.XXXXXX)
kept=$work/drop
remove_tree "$kept"
keep_cases() {
    end_started 2>/dev/null
    mv "$drop" "$kept" 2>/dev/null || remove_tree "$drop"
}
trap keep_cases EXIT
app="$drop/Program Files/記録 ツール"
mkdir -p "$app"
cp "$exe" "$(dirname "$exe")/zurvodat-drop.exe" "$app/"
drop_program=$(windows_path "$app/zurvodat-drop.exe")

extras_label=drop
wine_environment "$work/wineprefix"
make_wine_prefix 300
# Wine takes its code page from the locale: 932 from a Japanese one, made here as few machines
# have it, as on a Japanese Windows.
mkdir -p "$drop/locales"
localedef -i ja_JP -f UTF-8 "$drop/locales/ja_JP.UTF-8" 2>/dev/null || true
terminal_timeout=90

running() { kill -0 "$1" 2>/dev/null; }
# Line LINE of what the drop program says in Japanese for SENTENCE, as its texts have it, with
# FIRST and SECOND for the values said with it.
said_in_japanese() { # sentence, line, first, second
    local said
    said=$(LC_ALL=C awk -v name="$1" -v wanted="$2" '
        index($0, "Sentence " name " = ") { inside = 1 }
        inside {
            rest = $0
            while (match(rest, /L"([^"\\]|\\.)*"/)) {
                piece = substr(rest, RSTART + 2, RLENGTH - 3)
                rest = substr(rest, RSTART + RLENGTH)
                if (piece ~ /[\200-\377]/ && ++count == wanted) {
                    sub(/\\n$/, "", piece)
                    print piece
                    exit
                }
            }
            if (/};/) exit
        }' "$top_of_tree/src/drop/texts.h")
    # A line not there still fails the check that looks for it, under the sentence's name.
    [ -n "$said" ] || said="(no line $2 of $1 in src/drop/texts.h)"
    said=${said//\\1/${3-}}
    echo "${said//\\2/${4-}}"
}
# Whether a console's screen shows TEXT, or its session has ended.
shown_or_ended() { # folder, text
    grep -qsF -- "$2" "$1/screen" || ! running "$session"
}

# Drops the logs on the drop program in a console, under LANGUAGE (ja or en), and waits for the
# key that closes the window: until then the console must stay open. Sets $screen to what it
# showed, $terminal_status to the program's status and $problems to what went wrong so far:
# among them any line the window shows that is not ours (a dropped path in quotes, our
# sentences indented below it, our prompt), such as a tool's or the system's own text.
drop_log() { # case folder, language, log...
    local folder=$1 language=$2 environment="LC_ALL=C.UTF-8" logs="" log prompt foreign
    shift 2
    problems=""
    [ "$language" = en ] || environment="-u LC_ALL LOCPATH='$drop/locales' LANG=ja_JP.UTF-8"
    for log in "$@"; do logs+=" '$(windows_path "$log")'"; done
    on_terminal "$folder" "env $environment wine '$drop_program'$logs"
    prompt='Press any key to close this window.'
    [ "$language" = en ] || prompt=$(said_in_japanese press_a_key 1)
    wait_until "$terminal_timeout" shown_or_ended "$folder" "$prompt" ||
        problems+=" no key asked for within ${terminal_timeout}s;"
    if running "$session"; then
        printf '\r' >&"$keys"
    else
        problems+=" the window closed without a key;"
    fi
    end_of_terminal
    rm -f "$folder/keys"
    # Without the line ends' CRs and the console's cursor controls.
    screen=$(tr -d '\r' <"$folder/screen" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g')
    foreign=$(grep -vxF -e "$prompt" -e '' <<<"$screen" | grep -v -e '^"' -e '^  [^ ]' |
        tr '\n' '|' || true)
    [ -z "$foreign" ] || problems+=" lines not ours: $foreign;"
}
# What the screen lacks of the lines given.
screen_lacks() { # line...
    local line
    for line in "$@"; do
        grep -qF -- "$line" <<<"$screen" || echo " not on the screen: $line;"
    done
}
# What the screen lacks of a dropped path's line followed by the first line said about it.
told_about() { # log, line
    grep -xF -A1 -- "\"$(windows_path "$1")\"" <<<"$screen" | sed -n 2p | grep -qxF -- "  $2" ||
        echo " not told about $1: $2;"
}
# The window's status unless it is the one given.
status_other_than() { # status
    [ "$terminal_status" = "$1" ] || echo " status $terminal_status;"
}
# A log must be left as it was.
log_kept() { # log, its bytes
    cmp -s "$1" "$2" || echo " the log changed;"
}
# No run leaves its folder in the temporary folder.
leftovers() {
    find "$WINEPREFIX/drive_c/users" -maxdepth 3 -name 'zurvodat-*' -printf ' left in Temp: %f;'
}
# What a folder holds beyond the files named.
left_beside() { # folder, name...
    local folder=$1 extra
    shift
    extra=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | grep -vxF "${@/#/-e}" |
        tr '\n' ' ' || true)
    [ -z "$extra" ] || echo " left beside the log: $extra;"
}

# A log in a folder whose path has blanks and Japanese, named as the device names its upload:
# its rows beside it, byte for byte. Then the same log dropped again: nothing is overwritten.
folder="$drop/convert/記録 フォルダー"
mkdir -p "$folder"
cp "$examples/zurvo.dat" "$folder/telk.dat"
drop_log "$folder" ja "$folder/telk.dat"
cmp -s "$examples/zurvo.csv" "$folder/telk.csv" || problems+=" telk.csv is not the example's rows;"
problems+=$(log_kept "$folder/telk.dat" "$examples/zurvo.dat")
problems+=$(told_about "$folder/telk.dat" "$(said_in_japanese converted 1 telk.csv 101)")
problems+=$(status_other_than 0)
problems+=$(leftovers)
extra_result "a log in a path with blanks and Japanese becomes its rows beside it" "$problems"

printf 'kept\r\n' >"$folder/telk.csv"
drop_log "$folder" ja "$folder/telk.dat"
[ "$(cat "$folder/telk.csv")" = $'kept\r' ] || problems+=" telk.csv was overwritten;"
problems+=$(told_about "$folder/telk.dat" "$(said_in_japanese already_there 1 telk.csv)")
problems+=$(status_other_than 1)
extra_result "a second drop overwrites nothing and says so" "$problems"

# Folders named with what cmd would parse, each path unquoted unless it holds a blank, as
# Explorer hands them on: each log becomes its rows beside it, all dropped at once.
names=('R&D' 'a^b' '50%' '%OS%' '(1)' '!' 'x & y')
logs=()
for name in "${names[@]}"; do
    mkdir -p "$drop/names/$name"
    cp "$examples/zurvo.dat" "$drop/names/$name/telk.dat"
    logs+=("$drop/names/$name/telk.dat")
done
drop_log "$drop/names" en "${logs[@]}"
shown=$problems
for name in "${names[@]}"; do
    problems=""
    log=$drop/names/$name/telk.dat
    cmp -s "$examples/zurvo.csv" "${log%.dat}.csv" || problems+=" no rows beside it;"
    problems+=$(told_about "$log" "Converted: telk.csv, 101 rows")
    problems+=$(left_beside "${log%/*}" telk.dat telk.csv)
    extra_result "a log in the folder $name becomes its rows beside it" "$problems"
done
problems=$shown
problems+=$(status_other_than 0)
problems+=$(leftovers)
extra_result "logs in folders named with cmd's special characters leave nothing behind" \
    "$problems"

# A file that is not there: our own sentence and advice, in either language, and nothing made.
folder=$drop/missing
mkdir -p "$folder"
drop_log "$folder" ja "$folder/telk.dat"
problems+=$(told_about "$folder/telk.dat" "$(said_in_japanese missing 1)")
problems+=$(screen_lacks "  $(said_in_japanese missing 2)")
problems+=$(status_other_than 1)
problems+=$(left_beside "$folder" screen)
extra_result "a missing file is told in Japanese, with what to do" "$problems"
drop_log "$folder" en "$folder/telk.dat"
problems+=$(told_about "$folder/telk.dat" \
    "This file is not there: it may have been moved, renamed or deleted.")
problems+=$(status_other_than 1)
extra_result "a missing file is told in English, with what to do" "$problems"

# A log another program holds open for writing: our advice, and the log as it was. The holder
# is a copy of zurvodat.exe in a folder of its own, waiting on its usage screen with its output
# appended onto the log by cmd, until a key comes down its pipe. (Neither path has a blank or
# Japanese: Wine would escape the quotes cmd needs, and the caller's locale may lack Japanese.)
folder=$drop/held
holder_folder=$drop/holder
mkdir -p "$folder" "$holder_folder"
cp "$examples/zurvo.dat" "$folder/telk.dat"
cp "$exe" "$holder_folder/zurvodat.exe"
mkfifo "$holder_folder/keys"
exec {holder_keys}<>"$holder_folder/keys"
cd "$holder_folder"
start_bounded "$terminal_timeout" env LC_ALL=C.UTF-8 wine cmd /c \
    "zurvodat.exe >> $(windows_path "$folder/telk.dat")" <keys 2>screen
cd - >/dev/null
holder=$last_started
# The usage screen's first words.
holding() { grep -qsF "zurvodat - zurvo.dat" "$holder_folder/screen" || ! running "$holder"; }
held=""
wait_until "$terminal_timeout" holding && running "$holder" || held=" no program held the log;"
drop_log "$folder" ja "$folder/telk.dat"
printf '\r' >&"$holder_keys"
exec {holder_keys}>&-
finish_bounded "$holder" "$terminal_timeout" "the log's holder" || true
problems+=$held$(log_kept "$folder/telk.dat" "$examples/zurvo.dat")
problems+=$(left_beside "$folder" telk.dat screen)
problems+=$(told_about "$folder/telk.dat" "$(said_in_japanese held_open 1)")
problems+=$(status_other_than 1)
problems+=$(leftovers)
extra_result "a log another program holds open is told so, with what to do" "$problems"

# Logs the program refuses: its message, a sentence on what to do, and no .csv.
refused_case() { # name, a file of the log's bytes, message, advice, language
    local folder=$drop/refused/$1
    mkdir -p "$folder"
    cp "$2" "$folder/$1.dat"
    drop_log "$folder" "$5" "$folder/$1.dat"
    problems+=$(left_beside "$folder" "$1.dat" screen)
    problems+=$(told_about "$folder/$1.dat" "$3")
    problems+=$(screen_lacks "$4")
    problems+=$(status_other_than 1)
    problems+=$(leftovers)
    extra_result "a refused log ($3) leaves no .csv and says what to do" "$problems"
}
head -c 4 "$examples/zurvo.dat" >"$drop/cut_off.dat"
refused_case "short log" "$drop/cut_off.dat" "zurvo.dat: too short" \
    "  $(said_in_japanese upload_again 1)" ja
refused_case "a & b ^ c" "$exe" "zurvo.dat: file version" \
    "  $(said_in_japanese not_a_log 1)" ja

# A log whose name ends in .csv, in any letter case: its rows' name is the log's own, which is
# never written; the owner is told why and what to name it.
folder=$drop/named_csv
mkdir -p "$folder"
cp "$examples/zurvo.dat" "$folder/Rows.CSV"
drop_log "$folder" ja "$folder/Rows.CSV"
problems+=$(log_kept "$folder/Rows.CSV" "$examples/zurvo.dat")
problems+=$(left_beside "$folder" Rows.CSV screen)
problems+=$(told_about "$folder/Rows.CSV" "$(said_in_japanese named_csv 1)")
problems+=$(screen_lacks "  $(said_in_japanese named_csv 3 Rows)")
problems+=$(status_other_than 1)
extra_result "a log named .csv is never written onto, and is told what to do" "$problems"

# Several logs dropped at once, a folder among them: each is handled, and a refused one stops
# none after it.
folder=$drop/several
mkdir -p "$folder/a folder"
cp "$examples/zurvo.dat" "$folder/first.dat"
cp "$drop/cut_off.dat" "$folder/second.dat"
cp "$examples/zurvo.dat" "$folder/third.dat"
drop_log "$folder" en "$folder/first.dat" "$folder/second.dat" "$folder/a folder" \
    "$folder/third.dat"
for name in first third; do
    cmp -s "$examples/zurvo.csv" "$folder/$name.csv" || problems+=" $name.csv is not the rows;"
done
problems+=$(left_beside "$folder" first.dat first.csv second.dat third.dat third.csv \
    "a folder" screen)
problems+=$(told_about "$folder/first.dat" "Converted: first.csv, 101 rows")
problems+=$(told_about "$folder/second.dat" "zurvo.dat: too short")
problems+=$(told_about "$folder/a folder" "This is a folder: drop the log file itself.")
problems+=$(told_about "$folder/third.dat" "Converted: third.csv, 101 rows")
problems+=$(status_other_than 1)
extra_result "several logs dropped at once are each converted or refused" "$problems"

# Started with nothing dropped on it (opened from Explorer): it says how it is used.
folder=$drop/nothing_dropped
mkdir -p "$folder"
drop_log "$folder" ja
problems+=$(screen_lacks "  $(said_in_japanese usage 2)")
problems+=$(status_other_than 0)
extra_result "opened with nothing dropped on it, it says how it is used" "$problems"

# The drop program without zurvodat.exe beside it: told where to keep it, and the log untouched.
folder=$drop/alone
mkdir -p "$folder"
cp "$app/zurvodat-drop.exe" "$folder/"
cp "$examples/zurvo.dat" "$folder/telk.dat"
drop_program=$(windows_path "$folder/zurvodat-drop.exe")
drop_log "$folder" en "$folder/telk.dat"
problems+=$(left_beside "$folder" zurvodat-drop.exe telk.dat screen)
problems+=$(screen_lacks \
    "  zurvodat.exe is not beside this program: unpack the whole zip into a")
problems+=$(status_other_than 1)
extra_result "the drop program without zurvodat.exe says where to keep it" "$problems"

extras_summary
[ "$extras_failed" -eq 0 ]
