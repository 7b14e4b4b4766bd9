#!/usr/bin/env bash
# Checks ./release: run twice, in clean clones of HEAD at two paths, with other time zones and
# umasks, at different times, it must give the same files byte for byte; then each file is tried
# where it is used: lintian on the .deb and the end-to-end table against its program, its man
# pages rendered and the Japanese one found in a Japanese locale; the
# tarball's program must be static and convert the example; the Windows program converts the
# example under Wine (after the table, which also makes the wine prefix); the DOS program
# converts it under DOSBox, from the zip and from drive A: with the floppy image mounted; the
# page, opened from disk in headless Chromium, converts the example; the README's quick start
# converts it in a clone.
#   check_release.sh WRITE_CASES WORK_DIR
# WORK_DIR keeps the clones and the unpacked files for a look after a failure, and the wine
# prefix from one run to the next.
set -euo pipefail
export LC_ALL=C
# shellcheck source=../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

expect_arguments 2 2 "WRITE_CASES WORK_DIR" $#
write_cases=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(git -C "$here" rev-parse --show-toplevel)
examples=$top/examples
commit=$(git -C "$top" rev-parse HEAD)
[ -z "$(git -C "$top" status --porcelain)" ] ||
    echo "check_release: warning: uncommitted changes are not in the clones; checking $commit"

extras_label=release
# Far more than a conversion of the example takes under an emulator.
emulator_timeout=120
# The names in a folder, in order, on one line.
listing() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' '; }
# Whether every line of a file ends in CR LF.
crlf_only() { [ -s "$1" ] && ! grep -q -v $'\r$' "$1"; }
# The example's rows, from a program run in a folder that holds the example log.
example_problems() { # folder, file of rows
    cmp -s "$examples/zurvo.csv" "$2" || echo " rows of the example differ from examples/zurvo.csv;"
}
# A static program has no loader and needs no shared library.
static_problems() { # program
    readelf -lW "$1" | grep -q INTERP && echo " has a program loader (INTERP);"
    readelf -dW "$1" | grep -q NEEDED && echo " needs shared libraries;"
    true
}

# --- two runs of ./release -----------------------------------------------------------------
clones=$work/clones
remove_tree "$clones" "$work/try"
first=$clones/a/zurvodat
second=$clones/second-clone-at-a-longer-path/zurvodat
for clone in "$first" "$second"; do
    git clone -q --no-checkout "$top" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
done
(cd "$first" && TZ=UTC ./release >release.log 2>&1) || { cat "$first/release.log"; exit 1; }
(cd "$second" && umask 0002 && TZ=JST-9 ./release >release.log 2>&1) ||
    { cat "$second/release.log"; exit 1; }
dist=$first/build/dist

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
    "$first/build/package/release/CMakeCache.txt")
deb=zurvodat_${version}_amd64.deb
tarball=zurvodat-$version-linux-x86_64.tar.gz
windows_zip=zurvodat-$version-windows-x64.zip
dos_zip=zurvodat-$version-msdos.zip
image=zurvodat-$version-msdos.img
web_page=zurvodat-$version-web.html
names=$(printf '%s\n' "$deb" "$tarball" "$windows_zip" "$dos_zip" "$image" "$web_page" SHA256SUMS | sort |
    tr '\n' ' ')

problems=""
[ "$(listing "$dist")" = "$names" ] || problems+=" files: $(listing "$dist");"
[ "$(listing "$second/build/dist")" = "$names" ] ||
    problems+=" second run's files: $(listing "$second/build/dist");"
for name in $names; do
    cmp -s "$dist/$name" "$second/build/dist/$name" || problems+=" $name differs;"
done
extra_result "two runs give the same files" "$problems"
echo "SHA256SUMS of the first run:" && cat "$dist/SHA256SUMS"
echo "SHA256SUMS of the second run:" && cat "$second/build/dist/SHA256SUMS"
# SHA256SUMS as this check would write it, from its own list of what a release holds and the
# second run's files: a sum file that left a file out, or named one more, would still pass
# sha256sum -c.
expected_sums=$(for name in $names; do
    [ "$name" = SHA256SUMS ] || (cd "$second/build/dist" && sha256sum -- "$name")
done)
problems=""
[ "$(cat "$dist/SHA256SUMS")" = "$expected_sums" ] ||
    problems=" it is not, line for line, the sum of every other file:$(diff <(echo "$expected_sums") \
        "$dist/SHA256SUMS" | tr '\n' ' ')"
extra_result "SHA256SUMS holds the sum of every other file of the release, each once" "$problems"

# --- the Debian package --------------------------------------------------------------------
try=$work/try
mkdir -p "$try"
findings=$(lintian --fail-on error,warning "$dist/$deb" 2>/dev/null) && problems="" ||
    problems=" $(echo "${findings:-lintian failed}" | tr '\n' ' ')"
extra_result "lintian: no error, no warning" "$problems"
dpkg-deb -x "$dist/$deb" "$try/deb"
problems=""
"$here/run_cases.sh" "$write_cases" "$try/deb/usr/bin/zurvodat" "$try/deb-cases" deb ||
    problems+=" the end-to-end table;"
for page in man1 ja/man1; do
    zcat "$try/deb/usr/share/man/$page/zurvodat.1.gz" | head -n 1 | grep -qF "zurvodat $version" ||
        problems+=" the $page page's title has not the version $version;"
done
extra_result "the .deb's program passes the table; its man pages name the version" "$problems"

# man takes the Japanese page in a Japanese locale, which is made here, as few machines have it.
problems=$("$top/tests/docs/man_pages_render.sh" \
    "$try"/deb/usr/share/man/{man1,ja/man1}/zurvodat.1.gz 2>&1 | tr '\n' ' ') ||
    problems+=" the man pages don't render cleanly;"
mkdir -p "$try/locales"
localedef -i ja_JP -f UTF-8 "$try/locales/ja_JP.UTF-8" 2>/dev/null || true
found=$(env -u LC_ALL LOCPATH="$try/locales" LANG=ja_JP.UTF-8 MANPATH="$try/deb/usr/share/man" \
    man -w zurvodat 2>/dev/null) || true
[ "$found" = "$try/deb/usr/share/man/ja/man1/zurvodat.1.gz" ] ||
    problems+=" LANG=ja_JP.UTF-8 man finds ${found:-nothing};"
extra_result "the .deb's man pages render without warnings; a Japanese locale finds the Japanese one" \
    "$problems"

# --- the tarball ---------------------------------------------------------------------------
tar -C "$try" -xzf "$dist/$tarball"
folder=$try/zurvodat-$version
problems=$(static_problems "$folder/zurvodat")
members=$(tar -tzf "$dist/$tarball" | sort | tr '\n' ' ')
[ "$members" = "$(printf "zurvodat-$version/%s " "" LICENSE README.ja.txt README.txt ja/ \
    ja/zurvodat.1 zurvodat zurvodat.1)" ] ||
    problems+=" members: $members;"
mkdir "$try/tar-example"
cp "$examples/zurvo.dat" "$try/tar-example/"
(cd "$try/tar-example" && "$folder/zurvodat" -c >rows.csv) || problems+=" status $?;"
problems+=$(example_problems "$try/tar-example" "$try/tar-example/rows.csv")
extra_result "the tarball's program is static and converts the example" "$problems"

problems=""
for text in README.txt README.ja.txt; do
    iconv -f UTF-8 -t UTF-8 "$folder/$text" >/dev/null 2>&1 || problems+=" $text is not UTF-8;"
    grep -q $'\r' "$folder/$text" && problems+=" $text has CR LF line ends;"
    grep -q '@PROJECT_VERSION@\|README\.md' "$folder/$text" &&
        problems+=" $text names no version or the source tree's README;"
    grep -qF "$version" "$folder/$text" || problems+=" $text does not name $version;"
done
problems+=$("$top/tests/docs/fit_width.sh" 80 "$folder"/README*.txt 2>&1 | tr '\n' ' ')
extra_result "the tarball's read-mes: UTF-8 for Linux, the release's version, 80 columns" \
    "$problems"

# --- Windows -------------------------------------------------------------------------------
unzip -q "$dist/$windows_zip" -d "$try/windows"
problems=""
[ "$(listing "$try/windows")" = "LICENSE.txt README.ja.txt README.txt zurvodat-drop.exe zurvodat.exe " ] ||
    problems+=" members: $(listing "$try/windows");"
for text in README.txt README.ja.txt LICENSE.txt; do
    crlf_only "$try/windows/$text" || problems+=" $text has lines without CR LF;"
done
problems+=$("$top/tests/docs/fit_width.sh" 80 "$try/windows"/README*.txt 2>&1 | tr '\n' ' ')
# Notepad on every Windows reads UTF-8 as such by its byte-order mark.
[ "$(head -c 3 "$try/windows/README.ja.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    iconv -f UTF-8 -t UTF-8 "$try/windows/README.ja.txt" >/dev/null 2>&1 ||
    problems+=" README.ja.txt is not UTF-8 with a byte-order mark;"
"$top/tests/windows/run_cases.sh" "$write_cases" "$try/windows/zurvodat.exe" "$work" ||
    problems+=" the end-to-end table under Wine;"
cp "$examples/zurvo.dat" "$try/windows/"
wine_environment "$work/wineprefix"
cd "$try/windows"
bounded "$emulator_timeout" "the Windows zip's program on the example" \
    wine zurvodat.exe -c </dev/null >rows.csv || problems+=" status $?;"
cd - >/dev/null
problems+=$(example_problems "$try/windows" "$try/windows/rows.csv")
# The drop program as the zip holds it, beside the zip's zurvodat.exe.
"$top/tests/windows/drop_test.sh" "$work" "$try/windows/zurvodat.exe" ||
    problems+=" logs dropped on its drop program;"
extra_result "Windows zip: CR LF texts within 80 columns, the Japanese one marked UTF-8; under Wine its program passes the table, converts the example, and its drop program converts what is dropped on it" \
    "$problems"

# --- MS-DOS --------------------------------------------------------------------------------
dos=$try/dos
unzip -q "$dist/$dos_zip" -d "$dos"
problems=""
[ "$(listing "$dos")" = "LICENSE.TXT README.TXT ZURVODAT.COM " ] ||
    problems+=" members: $(listing "$dos");"
for text in README.TXT LICENSE.TXT; do
    crlf_only "$dos/$text" || problems+=" $text has lines without CR LF;"
done
iconv -f CP932 -t UTF-8 "$dos/README.TXT" >/dev/null 2>&1 ||
    problems+=" README.TXT is not Shift_JIS;"
# 80 columns, a double-width character taking two, as two bytes of Shift_JIS.
LC_ALL=C awk '{ sub(/\r$/, "") } length($0) > 79 { bad = 1 } END { exit bad }' "$dos/README.TXT" ||
    problems+=" README.TXT has lines wider than 79 columns;"
extra_result "the DOS zip: 8.3 names, CR LF texts, README.TXT in Shift_JIS within 80 columns" "$problems"

problems=""
[ "$(stat -c %s "$dist/$image")" = 1474560 ] || problems+=" size $(stat -c %s "$dist/$image");"
fsck.fat -n "$dist/$image" >/dev/null || problems+=" fsck.fat finds faults;"
extra_result "the floppy image is a sound 1.44 MB FAT file system" "$problems"
cp "$examples/zurvo.dat" "$dos/ZURVO.DAT"
cp "$dist/$image" "$try/floppy.img"
mkdir "$dos/FROMA"
printf '%s\n' "@ECHO OFF" "ZURVODAT -c >FROMZIP.CSV" "A:\\ZURVODAT -c >FROMA.CSV" \
    "COPY A:\\*.* FROMA >NUL" "EXIT" | crlf >"$dos/RUN.BAT"
dosbox_conf "$dos" "imgmount a \"$try/floppy.img\" -t floppy" RUN.BAT >"$try/dosbox.conf"
problems=""
run_dosbox "$emulator_timeout" "$try/dosbox.conf" "$try/dosbox.log" || problems+=" DOSBox status $?;"
problems+=$(example_problems "$dos" "$dos/FROMZIP.CSV")
problems+=$(example_problems "$dos" "$dos/FROMA.CSV")
for file in LICENSE.TXT README.TXT ZURVODAT.COM; do
    cmp -s "$dos/$file" "$dos/FROMA/$file" || problems+=" A:\\$file is not the zip's;"
done
extra_result "the DOS program converts the example from the zip and from the floppy in A:" "$problems"

# --- the page ------------------------------------------------------------------------------
mkdir "$try/page"
problems=""
bounded 150 "the page in Chromium on the example" node "$top/tests/web/convert_with_page.js" \
    "${CHROMIUM:-chromium}" "$dist/$web_page" "$examples/zurvo.dat" "$try/page/zurvo.csv" \
    </dev/null || problems+=" status $?;"
problems+=$(example_problems "$try/page" "$try/page/zurvo.csv")
grep -q -F "$clones" "$dist/$web_page" && problems+=" holds a build path;"
extra_result "the page, opened from disk in Chromium, converts the example" "$problems"

# --- the README's quick start ---------------------------------------------------------------
# Its first command, word for word, in a clean clone: the example's rows, and no GoogleTest
# looked for (a machine without it must get there too).
quick_start=$(awk '/^## Quick start/ { found = 1 } found && /^```/ { getline; print; exit }' \
    "$first/README.md")
problems=""
[ -n "$quick_start" ] || problems+=" no command under Quick start;"
(cd "$first" && bounded 300 "the README's quick start" bash -c "$quick_start" \
    >"$try/quick_start.csv" 2>"$try/quick_start.log" </dev/null) || problems+=" status $?;"
problems+=$(example_problems "$first/examples" "$try/quick_start.csv")
grep -qs '^GTest_DIR' "$first/build/program/CMakeCache.txt" &&
    problems+=" it looked for GoogleTest;"
extra_result "the README's quick start converts the example without GoogleTest" "$problems"

# --- build paths ---------------------------------------------------------------------------
problems=""
for program in "$try/deb/usr/bin/zurvodat" "$folder/zurvodat" "$try/windows/zurvodat.exe" \
    "$try/windows/zurvodat-drop.exe" "$dos/ZURVODAT.COM"; do
    grep -q -a -F "$clones" "$program" && problems+=" ${program#"$try/"};"
done
extra_result "no build path in any program" "$problems"

extras_summary
[ "$extras_failed" -eq 0 ]
