#include "app/zurvodat.h"

#include "log/log_image.h"
#include "log/log_walk.h"
#include "platform/services.h"
#include "text/ascii.h"
#include "text/text_stream.h"

namespace {

constexpr char carriage_return = 13;

// The usage screen in Shift_JIS (code page 932), the encoding of the console it was written for.
// Each line's text is in the comment above its bytes; a literal breaks wherever a hex digit
// follows an escape, which would otherwise swallow it.
// clang-format off
constexpr const char usage_text[] =
    // zurvodat - zurvo.dat コンバートプログラム
    "zurvodat - zurvo.dat \x83R\x83\x93\x83o\x81[\x83g\x83v\x83\x8D\x83O\x83\x89\x83\x80\n"
    // (empty)
    "\n"
    //  1. zurvo エアチェックプログラムで作られる telk.dat ファイルを、
    " 1. zurvo \x83G\x83" "A\x83`\x83" "F\x83" "b\x83N\x83v\x83\x8D\x83O\x83\x89\x83\x80"
    "\x82\xC5\x8D\xEC\x82\xE7\x82\xEA\x82\xE9 telk.dat \x83t\x83@\x83" "C\x83\x8B\x82\xF0"
    "\x81" "A\n"
    //     TELKステーションを利用しPCへアップロードします。
    "    TELK\x83X\x83" "e\x81[\x83V\x83\x87\x83\x93\x82\xF0\x97\x98\x97p\x82\xB5PC\x82\xD6"
    "\x83" "A\x83" "b\x83v\x83\x8D\x81[\x83h\x82\xB5\x82\xDC\x82\xB7\x81" "B\n"
    //  2. MSDOSプロンプトからそのディレクトリに移動し、
    " 2. MSDOS\x83v\x83\x8D\x83\x93\x83v\x83g\x82\xA9\x82\xE7\x82\xBB\x82\xCC\x83" "f\x83" "B"
    "\x83\x8C\x83N\x83g\x83\x8A\x82\xC9\x88\xDA\x93\xAE\x82\xB5\x81" "A\n"
    //     zurvodat -c と起動すると、リストデータがCSV形式で画面に出力されます。
    "    zurvodat -c \x82\xC6\x8BN\x93\xAE\x82\xB7\x82\xE9\x82\xC6\x81" "A\x83\x8A\x83X\x83"
    "g\x83" "f\x81[\x83^\x82\xAA" "CSV\x8C`\x8E\xAE\x82\xC5\x89\xE6\x96\xCA\x82\xC9\x8Fo"
    "\x97\xCD\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81" "B\n"
    //     必要に応じてリダイレクトしてファイルに保存してください。
    "    \x95K\x97v\x82\xC9\x89\x9E\x82\xB6\x82\xC4\x83\x8A\x83_\x83" "C\x83\x8C\x83N\x83g"
    "\x82\xB5\x82\xC4\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x95\xDB\x91\xB6\x82\xB5\x82\xC4\x82"
    "\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B\n"
    //   注) ファイルには年月が記録されていないため、途中で日付変更を行った場合
    "  \x92\x8D) \x83t\x83@\x83" "C\x83\x8B\x82\xC9\x82\xCD\x94N\x8C\x8E\x82\xAA\x8BL\x98^"
    "\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x81" "A\x93r\x92\x86"
    "\x82\xC5\x93\xFA\x95t\x95\xCF\x8DX\x82\xF0\x8Ds\x82\xC1\x82\xBD\x8F\xEA\x8D\x87\n"
    //       出力日付がおかしくなります。
    "      \x8Fo\x97\xCD\x93\xFA\x95t\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xAD\x82\xC8\x82"
    "\xE8\x82\xDC\x82\xB7\x81" "B\n"
    //       最大記録長は357行です。
    "      \x8D\xC5\x91\xE5\x8BL\x98^\x92\xB7\x82\xCD" "357\x8Ds\x82\xC5\x82\xB7\x81" "B\n"
    // (empty)
    "\n";
// clang-format on

constexpr const char usage_prompt[] = "[Hit RET key to quit]";

bool is_convert_switch(const char* argument) {
    return (argument[0] == '-' || argument[0] == '/') && text::ascii_lower(argument[1]) == 'c' &&
           argument[2] == '\0';
}

// A failed write has ended the run already; what is left is what the system tells only once
// the file is closed, which must not pass for success either.
[[noreturn]] void finish_conversion(text::TextStream& out) {
    text::flush(out);
    services::Error error = 0;
    if (!services::close_output(error))
        text::fail("stdout", services::error_text(error), text::LineEnd::with);
    text::end_process(services::exit_success);
}

[[noreturn]] void show_usage() {
    text::put_text(text::standard_error, usage_text);
    text::put_text(text::standard_error, usage_prompt);
    text::flush(text::standard_error);
    // End of input ends the wait too; otherwise a closed input would keep it waiting for ever.
    int key = services::read_key();
    while (key >= 0 && key != carriage_return)
        key = services::read_key();
    text::put_char(text::standard_error, '\n');
    text::end_process(services::exit_failure);
}

} // namespace

void zurvodat(int argc, const char* const argv[]) {
    if (argc != 2 || !is_convert_switch(argv[1]))
        show_usage();
    const LogImage& image = load_log();
    print_entries(image, count_entries(image), text::standard_output);
    finish_conversion(text::standard_output);
}
