#!/usr/bin/env bash
# Drops logs on zurvodat-drop.bat under Wine, as Explorer does (each log's full path an
# argument, in a console window), and checks what it leaves beside each log:
#   drop_test.sh WORK_DIR ZURVODAT_EXE [DROP_BAT]
# DROP_BAT is the batch file as the zip holds it; without it, the source tree's is made the same
# way. Both go into a folder whose path has blanks and Japanese, as an owner's may. Each case
# has a folder of its own in WORK_DIR/drop; the wine prefix is WORK_DIR/wineprefix, kept.
set -euo pipefail
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 3 "WORK_DIR ZURVODAT_EXE [DROP_BAT]" $#
work=$(realpath "$1")
exe=$(realpath "$2")
examples=$top_of_tree/examples
drop=$work/drop
app="$drop/Program Files/記録 ツール"
remove_tree "$drop"
mkdir -p "$app"
cp "$exe" "$app/zurvodat.exe"
if [ $# -eq 3 ]; then
    cp "$3" "$app/zurvodat-drop.bat"
else
    windows_batch "$top_of_tree/packaging/windows/zurvodat-drop.bat" >"$app/zurvodat-drop.bat"
fi
bat=$app/zurvodat-drop.bat

extras_label=drop
problems=""
crlf_lines=$(grep -c $'\r$' "$bat" || true)
[ "$crlf_lines" = "$(wc -l <"$bat")" ] || problems+=" lines without CR LF;"
iconv -f CP932 -t UTF-8 "$bat" >/dev/null 2>&1 || problems+=" not Shift_JIS;"
# Read at another code page, where cmd parses them but never runs them, the second bytes of
# Shift_JIS can be a | (a pipe, on any line) or a ^ (harmless, unless it ends a line and joins
# the next to it).
LC_ALL=C grep -q $'[\x80-\xff].*|\\||.*[\x80-\xff]\\|[\x80-\xff].*\\^\r$' "$bat" &&
    problems+=" a Japanese line holds a | or ends in ^;"
extra_result "the batch file is Shift_JIS with CR LF, its Japanese safe at any code page" \
    "$problems"

wine_environment "$work/wineprefix"
make_wine_prefix 300
# Wine takes its code page from the locale: 932 from a Japanese one, made here as few machines
# have it, as on a Japanese Windows.
mkdir -p "$drop/locales"
localedef -i ja_JP -f UTF-8 "$drop/locales/ja_JP.UTF-8" 2>/dev/null || true
terminal_timeout=90

running() { kill -0 "$1" 2>/dev/null; }
# Whether a console's screen shows TEXT, or its session has ended.
shown_or_ended() { # folder, text
    grep -qsF -- "$2" "$1/screen" || ! running "$session"
}

# Drops the logs on the batch file in a console, under LANGUAGE (ja or en), and waits for the
# key that closes the window: until then the console must stay open. Sets $screen to what it
# showed, $terminal_status to the batch's status and $problems to what went wrong so far.
drop_log() { # case folder, language, log...
    local folder=$1 language=$2 environment="LC_ALL=C.UTF-8" logs="" log prompt
    shift 2
    problems=""
    [ "$language" = en ] || environment="-u LC_ALL LOCPATH='$drop/locales' LANG=ja_JP.UTF-8"
    for log in "$@"; do logs+=" '$(windows_path "$log")'"; done
    # From the batch file's folder, as cmd /c takes a command line that starts with a quote for
    # one to strip.
    on_terminal "$folder" "cd '$app' && env $environment wine cmd /c zurvodat-drop.bat$logs"
    prompt=$([ "$language" = en ] && echo 'Press any key' || echo '何かキーを押して')
    wait_until "$terminal_timeout" shown_or_ended "$folder" "$prompt" ||
        problems+=" no key asked for within ${terminal_timeout}s;"
    if running "$session"; then
        printf '\r' >&"$keys"
    else
        problems+=" the window closed without a key;"
    fi
    end_of_terminal
    rm -f "$folder/keys"
    screen=$(tr -d '\r' <"$folder/screen")
}
# What the screen lacks of the lines given.
screen_lacks() { # line...
    local line
    for line in "$@"; do
        grep -qF -- "$line" <<<"$screen" || echo " not on the screen: $line;"
    done
}
# A log must be left as it was.
log_kept() { # log, its bytes
    cmp -s "$1" "$2" || echo " the log changed;"
}
# No run leaves its folder in the temporary folder.
leftovers() {
    find "$WINEPREFIX/drive_c/users" -maxdepth 3 -name 'zurvodat-*' -printf ' left in Temp: %f;'
}

# A log in a folder whose path has blanks and Japanese, named as the device names its upload:
# its rows beside it, byte for byte. Then the same log dropped again: nothing is overwritten.
folder="$drop/convert/記録 フォルダー"
mkdir -p "$folder"
cp "$examples/zurvo.dat" "$folder/telk.dat"
drop_log "$folder" ja "$folder/telk.dat"
cmp -s "$examples/zurvo.csv" "$folder/telk.csv" || problems+=" telk.csv is not the example's rows;"
problems+=$(log_kept "$folder/telk.dat" "$examples/zurvo.dat")
problems+=$(screen_lacks "変換しました: telk.csv（101 行）")
[ "$terminal_status" = 0 ] || problems+=" status $terminal_status;"
problems+=$(leftovers)
extra_result "a log in a path with blanks and Japanese becomes its rows beside it" "$problems"

printf 'kept\r\n' >"$folder/telk.csv"
drop_log "$folder" ja "$folder/telk.dat"
[ "$(cat "$folder/telk.csv")" = $'kept\r' ] || problems+=" telk.csv was overwritten;"
problems+=$(screen_lacks "telk.csv がすでにあるので、変換しませんでした（上書きはしません）。")
[ "$terminal_status" = 1 ] || problems+=" status $terminal_status;"
extra_result "a second drop overwrites nothing and says so" "$problems"

# Logs the program refuses: its message, a sentence on what to do, and no .csv.
refused_case() { # name, a file of the log's bytes, message, advice, language
    local folder=$drop/refused/$1
    mkdir -p "$folder"
    cp "$2" "$folder/$1.dat"
    drop_log "$folder" "$5" "$folder/$1.dat"
    [ ! -e "$folder/$1.csv" ] || problems+=" $1.csv was left;"
    problems+=$(screen_lacks "$3" "$4")
    [ "$terminal_status" = 1 ] || problems+=" status $terminal_status;"
    problems+=$(leftovers)
    extra_result "a refused log ($3) leaves no .csv and says what to do" "$problems"
}
head -c 4 "$examples/zurvo.dat" >"$drop/cut_off.dat"
refused_case "short log" "$drop/cut_off.dat" "zurvo.dat: too short" "機器からもう一度アップロードして" ja
refused_case "a & b ^ c" "$exe" "zurvo.dat: file version" \
    "This is not a log: drop the file uploaded from the device" en

# A log whose name ends in .csv: its rows' name is the log's own, which is never written.
folder=$drop/named_csv
mkdir -p "$folder"
cp "$examples/zurvo.dat" "$folder/rows.csv"
drop_log "$folder" en "$folder/rows.csv"
problems+=$(log_kept "$folder/rows.csv" "$examples/zurvo.dat")
problems+=$(screen_lacks "rows.csv is there already, so nothing was converted")
[ "$terminal_status" = 1 ] || problems+=" status $terminal_status;"
extra_result "a log named .csv is never written onto" "$problems"

# Several logs dropped at once: each is handled, and a refused one stops none after it.
folder=$drop/several
mkdir -p "$folder"
cp "$examples/zurvo.dat" "$folder/first.dat"
cp "$drop/cut_off.dat" "$folder/second.dat"
cp "$examples/zurvo.dat" "$folder/third.dat"
drop_log "$folder" en "$folder/first.dat" "$folder/second.dat" "$folder/third.dat"
for name in first third; do
    cmp -s "$examples/zurvo.csv" "$folder/$name.csv" || problems+=" $name.csv is not the rows;"
done
[ ! -e "$folder/second.csv" ] || problems+=" second.csv was left;"
problems+=$(screen_lacks "Converted: first.csv, 101 rows" "zurvo.dat: too short" \
    "Converted: third.csv, 101 rows")
[ "$terminal_status" = 1 ] || problems+=" status $terminal_status;"
extra_result "several logs dropped at once are each converted or refused" "$problems"

extras_summary
[ "$extras_failed" -eq 0 ]
