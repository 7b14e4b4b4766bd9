// The Windows program's entry point (linked with -municode, so the runtime calls wmain).
#include "app/zurvodat.h"

#include <windows.h>

namespace {

// Room for the longest command line Windows passes (32,767 UTF-16 units) as UTF-8, at most
// three bytes a unit, and for as many arguments as it can hold: one unit and a blank each.
constexpr int longest_command_line = 32767;
char argument_text[3 * (longest_command_line + 1)];
const char* arguments[(longest_command_line + 1) / 2 + 1];

} // namespace

// The command line as the system holds it, in UTF-16. The runtime's narrow argv converts it to
// the ANSI code page with best fit, which turns what it can't represent into look-alikes: "－ｃ"
// or "／Ｃ" would arrive as the switch. UTF-8 keeps every character apart, so that only the
// ASCII characters are the switch.
extern "C" int wmain(int argc, wchar_t* argv[]) {
    constexpr int most = sizeof arguments / sizeof arguments[0] - 1;
    const int count = argc < most ? argc : most;
    char* at = argument_text;
    const char* const end = argument_text + sizeof argument_text;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, at,
                                             static_cast<int>(end - at), nullptr, nullptr);
        arguments[i] = size > 0 ? at : "";
        at += size;
    }
    arguments[count] = nullptr;
    zurvodat(count, arguments);
}
