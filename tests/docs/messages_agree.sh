#!/usr/bin/env bash
# Every document that lists the program's messages lists each message of the program's own table
# that its platform can give, and no other, with the line end the table gives it; where the
# document says what to do about a message, it says what the advice below says, in its language.
# The system's reasons (No such file or directory, ...) are the system's, and not held here.
#   messages_agree.sh MESSAGES_CPP DOC...
set -eu
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 any "MESSAGES_CPP DOC..." $#
table=$1
shift
export LC_ALL=C.UTF-8

# What to do about each message, as a pattern that every document's advice on it matches, in
# English and in Japanese. A message new to the table fails here until it has its advice.
declare -A advice=(
    ["found in several letter cases en"]="rename"
    ["found in several letter cases ja"]="名前をzurvo.datに変えて"
    ["standard output is the log itself en"]="another name"
    ["standard output is the log itself ja"]="別の名前"
    ["too short en"]="Upload it.* again"
    ["too short ja"]="もう一度アップロード"
    ["file version en"]="[Cc]heck that"
    ["file version ja"]="確かめて"
    ["bad ring head en"]="Upload it.* again"
    ["bad ring head ja"]="もう一度アップロード"
)

# The table's messages, "message<TAB>with|without" a line, from its verdicts on the file.
verdict='.*\{LoadOutcome::[a-z_]+, \{"([^"]+)", LineEnd::(with|without)\}\}.*'
messages=$(sed -nE "s/$verdict/\\1\t\\2/p" "$table")
[ -n "$messages" ] || {
    complain "$table holds no message"
    exit 1
}

# The messages a document's platform can't give, a line each.
not_given_in() { # document
    case $1 in
    # Where the system itself opens a file in any letter case.
    */windows/* | */msdos/*) echo "found in several letter cases" ;;
    # The page hands the module one file, and takes its output itself.
    */texts.js)
        echo "found in several letter cases"
        echo "standard output is the log itself"
        ;;
    esac
}

# A document's entries, "language<TAB>message<TAB>line end<TAB>advice" a line, where a line end
# or advice the document doesn't give is "-". Only the program's own messages: the system's
# reasons begin with a capital.
entries_in() { # document
    local language=en
    case $1 in */ja/* | *.ja.*) language=ja ;; esac
    case $1 in
    *.md)
        # Rows of a table of messages: | `zurvo.dat: message` | line end | meaning |
        awk -F'|' -v language="$language" '$2 ~ /^ `zurvo\.dat: [a-z]/ {
                message = $2; sub(/^ `zurvo\.dat: /, "", message); sub(/`.*/, "", message)
                ending = $3; gsub(/^ +| +$/, "", ending)
                ending = ending == "none" || ending == "なし" ? "without" : "with"
                print language "\t" message "\t" ending "\t-"
            }' "$1"
        ;;
    *.1)
        # A tagged paragraph a message, "No line end follows." in it for one without.
        awk -v language="$language" '
            function flush(ending) {
                ending = text ~ /No line end follows\.|行末は付きません。/ ? "without" : "with"
                if (message != "") print language "\t" message "\t" ending "\t-"
                message = ""
            }
            /^\.(TP|SH)/ { flush() }
            /^\.B zurvo\.dat: [a-z]/ {
                message = $0; sub(/^\.B zurvo\.dat: /, "", message); text = ""; next
            }
            message != "" { text = text $0 }
            END { flush() }' "$1"
        ;;
    *.txt)
        # A message at the margin, its advice indented below it.
        tr -d '\r' <"$1" | awk -v language="$language" '
            function flush() {
                if (message != "") print language "\t" message "\t-\t" text
                message = ""
            }
            /^zurvo\.dat: [a-z]/ {
                flush(); message = $0; sub(/^zurvo\.dat: /, "", message); text = ""; next
            }
            message != "" && /^    / {
                sub(/^ +/, ""); text = text (text == "" ? "" : " ") $0; next
            }
            { flush() }
            END { flush() }'
        ;;
    *.js)
        # The explanations of the messages in each language's texts.
        awk '
            /^  [a-z]+: \{/ { language = $1; sub(/:$/, "", language) }
            /^    explain: \{/ { inside = 1; next }
            inside && /^    \},?$/ { inside = 0 }
            inside && /^      "[a-z][^"]*": "/ {
                split($0, part, "\"")
                print language "\t" part[2] "\t-\t" part[4]
            }' "$1"
        ;;
    *) complain "$1: no way known to read its messages" ;;
    esac
}

# What is wrong with a document, a line each.
problems_in() { # document
    local entries expected language listed message ending said wanted pattern
    entries=$(entries_in "$1")
    [ -n "$entries" ] || {
        echo "lists none of the program's messages"
        return
    }
    expected=$(cut -f1 <<<"$messages" | grep -vxF -f <(not_given_in "$1"; echo "-") | sort)
    while read -r language; do
        listed=$(awk -F'\t' -v language="$language" '$1 == language { print $2 }' <<<"$entries")
        listed=$(sort <<<"$listed")
        comm -23 <(echo "$expected") <(echo "$listed") | sed "s/^/lacks ($language): /"
        comm -13 <(echo "$expected") <(echo "$listed") |
            sed "s/^/lists what the program doesn't say ($language): /"
    done < <(cut -f1 <<<"$entries" | sort -u)
    while IFS=$'\t' read -r language message ending said; do
        wanted=$(awk -F'\t' -v message="$message" '$1 == message { print $2 }' <<<"$messages")
        [ -n "$wanted" ] || continue
        [ "$ending" = - ] || [ "$ending" = "$wanted" ] ||
            echo "$message: said to end $ending a line end, where the program writes it $wanted one"
        [ "$said" != - ] || continue
        pattern=${advice["$message $language"]-}
        # Japanese has no blanks between words, and a wrapped line may split one.
        [ "$language" = en ] || said=${said//[[:space:]]/}
        if [ -z "$pattern" ]; then
            echo "$message: this check knows no advice on it in $language"
        elif ! grep -qE -- "$pattern" <<<"$said"; then
            echo "$message: its advice ($said) doesn't say what to do: $pattern"
        fi
    done <<<"$entries"
}

status=0
for doc in "$@"; do
    findings=$(problems_in "$doc")
    if [ -n "$findings" ]; then
        printf '%s: its messages are not the program'\''s:\n%s\n' "${doc##*/}" "$findings" >&2
        status=1
    fi
done
exit "$status"
