// The usage screen's two forms say the same, and the core picks the one the platform asks for,
// with CR LF line ends in either.
#include "app/usage_text.h"
#include "memory/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>
#include <string>

namespace {

// The C library's own converter, so that the check owes nothing to the program's tables.
void utf8_from_cp932(const std::string& bytes, std::string& out) {
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    // iconv_open's failure is the handle -1.
    ASSERT_NE(reinterpret_cast<std::intptr_t>(converter), -1) << "no CP932 converter here";
    std::string in = bytes;
    out.assign(bytes.size() * 3, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t from_left = in.size();
    std::size_t to_left = out.size();
    const std::size_t converted = iconv(converter, &from, &from_left, &to, &to_left);
    iconv_close(converter);
    ASSERT_NE(converted, static_cast<std::size_t>(-1))
        << "not CP932 at byte " << in.size() - from_left;
    out.resize(out.size() - to_left);
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(UsageText, ShiftJisSaysWhatTheUtf8TextSays) {
    std::string converted;
    ASSERT_NO_FATAL_FAILURE(utf8_from_cp932(usage::shift_jis, converted));
    EXPECT_EQ(converted, usage::utf8);
}

TEST(UsageText, ShownInTheFormThePlatformAsksFor) {
    for (const bool utf8 : {false, true}) {
        memory_platform::RunInput input;
        input.keys = "\r";
        input.screen_takes_utf8 = utf8;
        const std::string text = utf8 ? usage::utf8 : usage::shift_jis;
        EXPECT_EQ(memory_platform::run({"zurvodat"}, input).err,
                  with_crlf(text) + usage::prompt + "\r\n")
            << (utf8 ? "UTF-8" : "Shift_JIS");
    }
}

} // namespace
