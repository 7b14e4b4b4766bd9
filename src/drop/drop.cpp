// The drop target of the Windows zip: Explorer starts it with the full path of every file
// dropped on it, and each log becomes NAME.csv beside it, the rows of the zurvodat.exe beside
// this program, byte for byte. A program rather than a batch file, because cmd parses the
// paths it is handed before the batch file sees them: an unquoted & ends the command, ^ and %
// vanish, quoted or not, and Wine's cmd has no %CMDCMDLINE% to read the line as written. A
// program gets that line whole.
//
// It never overwrites a file and never writes onto the log: zurvodat.exe reads a copy named
// zurvo.dat, in a folder of this run's own under the temporary folder, and its rows are moved
// beside the log only when it has converted it and NAME.csv is still free. Everything said is
// in the console's language (Japanese at code page 932) and the window waits for a key before
// it closes, since Explorer's console closes with the program.
#include "drop/texts.h"

#include <windows.h>

#include <shellapi.h>

namespace {

// Room for the longest path Windows takes, in UTF-16 units, and its end.
constexpr DWORD path_room = 32768;

constexpr wchar_t program_name[] = L"zurvodat.exe";
constexpr wchar_t log_name[] = L"zurvo.dat";
constexpr wchar_t rows_file[] = L"rows.csv";
constexpr wchar_t message_file[] = L"message.txt";
constexpr wchar_t work_prefix[] = L"zurvodat-";
constexpr wchar_t rows_extension[] = L".csv";
constexpr UINT japanese_code_page = 932;
// A name taken already is tried again, a bounded number of times.
constexpr int work_folder_tries = 20;

// A path, or a line of text with a path in it, being put together; whatever would not fit is
// left out. Each is a static: they are too large for the stack.
struct Text {
    wchar_t units[path_room + 1024];
    DWORD size;
};

void clear(Text& text) {
    text.size = 0;
    text.units[0] = L'\0';
}

void append(Text& text, const wchar_t* from, DWORD count) {
    for (DWORD i = 0; i < count && text.size + 1 < sizeof text.units / sizeof text.units[0]; ++i)
        text.units[text.size++] = from[i];
    text.units[text.size] = L'\0';
}

DWORD length(const wchar_t* text) {
    DWORD size = 0;
    while (text[size] != L'\0')
        ++size;
    return size;
}

void append(Text& text, const wchar_t* from) {
    append(text, from, length(from));
}

void append_number(Text& text, unsigned long long number) {
    wchar_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        append(text, &digits[--count], 1);
}

void set(Text& text, const wchar_t* from) {
    clear(text);
    append(text, from);
}

// --- the console -----------------------------------------------------------------------------

bool japanese = false;
HANDLE screen = INVALID_HANDLE_VALUE;
bool screen_is_console = false;

void start_console() {
    screen = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    screen_is_console = GetConsoleMode(screen, &mode) != 0;
    const UINT code_page = GetConsoleOutputCP();
    japanese = (code_page != 0 ? code_page : GetOEMCP()) == japanese_code_page;
}

// A console takes UTF-16 whatever its code page; a file or pipe gets UTF-8.
void show(const Text& text) {
    if (screen_is_console) {
        for (DWORD done = 0; done < text.size;) {
            DWORD written = 0;
            if (!WriteConsoleW(screen, text.units + done, text.size - done, &written, nullptr) ||
                written == 0)
                return;
            done += written;
        }
        return;
    }
    static char bytes[3 * sizeof text.units / sizeof text.units[0]];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.units, static_cast<int>(text.size), bytes,
                                         sizeof bytes, nullptr, nullptr);
    DWORD written = 0;
    for (int done = 0; done < size; done += static_cast<int>(written))
        if (!WriteFile(screen, bytes + done, static_cast<DWORD>(size - done), &written, nullptr) ||
            written == 0)
            return;
}

Text said;

// Says a sentence in the console's language, each of its lines after INDENT; \1 and \2 in it
// become FIRST and SECOND.
void say_with(const wchar_t* indent, const drop::Sentence& sentence, const wchar_t* first,
              const wchar_t* second) {
    const wchar_t* at = japanese ? sentence.japanese : sentence.english;
    clear(said);
    append(said, indent);
    for (; *at != L'\0'; ++at) {
        if (*at == L'\n') {
            append(said, L"\r\n");
            append(said, indent);
        } else if (*at == L'\1') {
            append(said, first);
        } else if (*at == L'\2') {
            append(said, second);
        } else {
            append(said, at, 1);
        }
    }
    append(said, L"\r\n");
    show(said);
}

// What is said, indented, so that a log's path stands out above what is said about it.
void say(const drop::Sentence& sentence, const wchar_t* first = L"", const wchar_t* second = L"") {
    say_with(L"  ", sentence, first, second);
}

void say_line(const wchar_t* line) {
    set(said, line);
    append(said, L"\r\n");
    show(said);
}

// Waits for a key, as the window closes with the program; keys pressed while the logs were
// converted don't count. Anything but a console ends the wait at its end.
void wait_for_key() {
    const HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(keys, &mode)) {
        char byte;
        DWORD read = 0;
        ReadFile(keys, &byte, 1, &read, nullptr);
        return;
    }
    FlushConsoleInputBuffer(keys);
    say_line(L"");
    say_with(L"", drop::press_a_key, L"", L"");
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputW(keys, &record, 1, &read) && read == 1)
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            return;
}

// --- paths -----------------------------------------------------------------------------------

// Where the name starts, after the folder.
DWORD name_start(const Text& path) {
    DWORD start = path.size;
    while (start > 0 && path.units[start - 1] != L'\\' && path.units[start - 1] != L'/')
        --start;
    return start;
}

// Where the name's extension starts (its dot), or the name's end; a leading dot is the name's.
DWORD extension_start(const Text& path) {
    const DWORD name = name_start(path);
    for (DWORD at = path.size; at > name + 1; --at)
        if (path.units[at - 1] == L'.')
            return at - 1;
    return path.size;
}

wchar_t lower_ascii(wchar_t unit) {
    return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

// Windows takes names in any letter case: X.CSV is the rows' name of X.dat, and so its own.
bool ends_in_rows_extension(const Text& path) {
    const DWORD start = extension_start(path);
    if (path.size - start != length(rows_extension))
        return false;
    for (DWORD i = 0; start + i < path.size; ++i)
        if (lower_ascii(path.units[start + i]) != rows_extension[i])
            return false;
    return true;
}

void join(Text& path, const Text& folder, const wchar_t* name) {
    set(path, folder.units);
    append(path, L"\\");
    append(path, name);
}

bool exists(const Text& path) {
    return GetFileAttributesW(path.units) != INVALID_FILE_ATTRIBUTES ||
           GetLastError() != ERROR_FILE_NOT_FOUND;
}

// The full path of a dropped file, and the same in its long form, for its name: a short name
// (TELK~1.DAT) would name the rows after itself. The file is reached by the path as given, which
// Explorer may have shortened to keep it within what a program without long paths can open.
void full_path(const wchar_t* argument, Text& path, Text& long_form) {
    const DWORD size = GetFullPathNameW(argument, path_room, path.units, nullptr);
    if (size == 0 || size >= path_room)
        set(path, argument);
    else
        path.size = size;
    const DWORD long_size = GetLongPathNameW(path.units, long_form.units, path_room);
    if (long_size == 0 || long_size >= path_room)
        set(long_form, path.units);
    else
        long_form.size = long_size;
}

// What is wrong with a log that could not be looked at or opened.
const drop::Sentence& advice_for(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return drop::missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return drop::held_open;
    case ERROR_ACCESS_DENIED:
        return drop::no_permission;
    default:
        return drop::unreadable;
    }
}

// --- the run's folder ------------------------------------------------------------------------

Text work;

bool make_work_folder() {
    static wchar_t temporary[path_room];
    const DWORD size = GetTempPathW(path_room, temporary);
    if (size == 0 || size >= path_room)
        return false;
    for (int tries = 0; tries < work_folder_tries; ++tries) {
        set(work, temporary);
        append(work, work_prefix);
        append_number(work, GetCurrentProcessId());
        append(work, L"-");
        append_number(work, GetTickCount64() + static_cast<unsigned>(tries));
        if (CreateDirectoryW(work.units, nullptr))
            return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

void remove_work_folder() {
    static Text path;
    join(path, work, L"*");
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.units, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                join(path, work, found.cFileName);
                DeleteFileW(path.units);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(work.units);
}

// --- files -----------------------------------------------------------------------------------

char block[1 << 16];

enum class CopyOutcome { copied, unreadable, unwritable };

CopyOutcome copy_into(HANDLE from, const Text& path) {
    const HANDLE to = CreateFileW(path.units, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE)
        return CopyOutcome::unwritable;
    CopyOutcome outcome = CopyOutcome::copied;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, block, sizeof block, &read, nullptr)) {
            outcome = CopyOutcome::unreadable;
            break;
        }
        if (read == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(to, block, read, &written, nullptr) || written != read) {
            outcome = CopyOutcome::unwritable;
            break;
        }
    }
    if (!CloseHandle(to) && outcome == CopyOutcome::copied)
        outcome = CopyOutcome::unwritable;
    return outcome;
}

// The start of a file, as much as the block holds; -1 where it can't be read.
long read_start(const Text& path) {
    const HANDLE file = CreateFileW(path.units, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD read = 0;
    const bool done = ReadFile(file, block, sizeof block, &read, nullptr) != 0;
    CloseHandle(file);
    return done ? static_cast<long>(read) : -1;
}

// The rows in a file of them, each ended by its line end.
unsigned long long rows_in(const Text& path) {
    const HANDLE file = CreateFileW(path.units, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    unsigned long long rows = 0;
    if (file == INVALID_HANDLE_VALUE)
        return rows;
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0)
        for (DWORD i = 0; i < read; ++i)
            rows += block[i] == '\n' ? 1 : 0;
    CloseHandle(file);
    return rows;
}

// --- the program -----------------------------------------------------------------------------

Text program;

bool find_program() {
    const DWORD size = GetModuleFileNameW(nullptr, program.units, path_room);
    if (size == 0 || size >= path_room)
        return false;
    program.size = size;
    program.size = name_start(program);
    append(program, program_name);
    const DWORD attributes = GetFileAttributesW(program.units);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HANDLE inheritable_file(const wchar_t* path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs zurvodat.exe -c in the run's folder, its rows and messages into files there and no
// keyboard to wait on. Sets STATUS to its exit code.
bool run_program(DWORD& status) {
    static Text made, message, command;
    join(made, work, rows_file);
    join(message, work, message_file);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
    start.hStdOutput = inheritable_file(made.units, GENERIC_WRITE, CREATE_NEW);
    start.hStdError = inheritable_file(message.units, GENERIC_WRITE, CREATE_NEW);
    set(command, L"\"");
    append(command, program.units);
    append(command, L"\" -c");
    PROCESS_INFORMATION process = {};
    const bool started = start.hStdInput != INVALID_HANDLE_VALUE &&
                         start.hStdOutput != INVALID_HANDLE_VALUE &&
                         start.hStdError != INVALID_HANDLE_VALUE &&
                         CreateProcessW(program.units, command.units, nullptr, nullptr, TRUE, 0,
                                        nullptr, work.units, &start, &process);
    const HANDLE handles[] = {start.hStdInput, start.hStdOutput, start.hStdError};
    for (const HANDLE handle : handles)
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    if (!started)
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    if (!GetExitCodeProcess(process.hProcess, &status))
        status = 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool starts_with(const char* text, long size, const char* start) {
    long i = 0;
    for (; start[i] != '\0'; ++i)
        if (i >= size || text[i] != start[i])
            return false;
    return true;
}

bool is(const char* text, long size, const char* whole) {
    long whole_size = 0;
    while (whole[whole_size] != '\0')
        ++whole_size;
    return whole_size == size && starts_with(text, size, whole);
}

// What to do about the program's message, by its words.
const drop::Sentence& advice_on(const char* message, long size) {
    while (size > 0 && (message[size - 1] == '\n' || message[size - 1] == '\r'))
        --size;
    if (is(message, size, "zurvo.dat: too short") || is(message, size, "zurvo.dat: bad ring head"))
        return drop::upload_again;
    if (is(message, size, "zurvo.dat: file version"))
        return drop::not_a_log;
    if (starts_with(message, size, "stdout:"))
        return drop::disk_full;
    return drop::unreadable;
}

// Shows the program's message, every line of it indented, and what to do about it.
void tell_refusal() {
    static Text path;
    join(path, work, message_file);
    const long size = read_start(path);
    if (size > 0) {
        static Text message;
        clear(message);
        append(message, L"  ");
        static wchar_t units[sizeof block];
        const int count = MultiByteToWideChar(CP_UTF8, 0, block, static_cast<int>(size), units,
                                              sizeof units / sizeof units[0]);
        for (int i = 0; i < count; ++i) {
            if (units[i] == L'\r')
                continue;
            if (units[i] == L'\n') {
                if (i + 1 < count)
                    append(message, L"\r\n  ");
                continue;
            }
            append(message, &units[i], 1);
        }
        append(message, L"\r\n");
        show(message);
    }
    say(advice_on(block, size < 0 ? 0 : size));
}

// --- one log ---------------------------------------------------------------------------------

Text dropped, dropped_name, rows_path, rows_name;

// Converts the copy in the run's folder and moves its rows beside the log.
bool convert_copy() {
    DWORD status = 0;
    if (!run_program(status)) {
        say(drop::not_started);
        return false;
    }
    if (status != 0) {
        tell_refusal();
        return false;
    }
    static Text made, number;
    join(made, work, rows_file);
    const unsigned long long count = rows_in(made);
    // Never onto a file: the name may have been taken while the program ran.
    if (!MoveFileExW(made.units, rows_path.units, MOVEFILE_COPY_ALLOWED)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            say(drop::already_there, rows_name.units);
        else
            say(drop::not_written, rows_name.units);
        return false;
    }
    clear(number);
    append_number(number, count);
    say(count == 1 ? drop::converted_one : drop::converted, rows_name.units, number.units);
    return true;
}

// Copies the open log into the run's folder, as the name the program reads, and converts it.
bool convert_open_log(HANDLE source) {
    if (!make_work_folder()) {
        static wchar_t temporary[path_room];
        const DWORD size = GetTempPathW(path_room, temporary);
        if (size > 1 && size < path_room && temporary[size - 1] == L'\\')
            temporary[size - 1] = L'\0';
        say(drop::no_work_folder, temporary);
        return false;
    }
    static Text copy;
    join(copy, work, log_name);
    const CopyOutcome copied = copy_into(source, copy);
    bool converted = false;
    if (copied == CopyOutcome::unreadable)
        say(drop::unreadable);
    else if (copied == CopyOutcome::unwritable)
        say(drop::disk_full);
    else
        converted = convert_copy();
    remove_work_folder();
    return converted;
}

// Whether the file named by ARGUMENT became its rows beside it; says what came of it.
bool convert(const wchar_t* argument) {
    say_line(L"");
    full_path(argument, dropped, dropped_name);
    set(said, L"\"");
    append(said, dropped_name.units);
    append(said, L"\"\r\n");
    show(said);

    const DWORD attributes = GetFileAttributesW(dropped.units);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        say(advice_for(GetLastError()));
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        say(drop::folder);
        return false;
    }
    const DWORD name = name_start(dropped_name), extension = extension_start(dropped_name);
    clear(rows_name);
    append(rows_name, dropped_name.units + name, extension - name);
    if (ends_in_rows_extension(dropped_name)) {
        say(drop::named_csv, rows_name.units);
        return false;
    }
    append(rows_name, rows_extension);
    set(rows_path, dropped.units);
    rows_path.size = name_start(rows_path);
    append(rows_path, rows_name.units);
    if (exists(rows_path)) {
        say(drop::already_there, rows_name.units);
        return false;
    }
    // Shared for reading only: a log another program is still writing is not taken half done.
    const HANDLE source = CreateFileW(dropped.units, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        say(advice_for(GetLastError()));
        return false;
    }
    const bool converted = convert_open_log(source);
    CloseHandle(source);
    return converted;
}

} // namespace

// The paths as Explorer wrote them on the command line, split as every program splits it; the
// runtime's argv would also expand wildcards.
extern "C" int wmain(int, wchar_t*[]) {
    start_console();
    int count = 0;
    wchar_t** const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool refused = false;
    if (!find_program()) {
        say(drop::no_program);
        refused = true;
    } else if (arguments == nullptr || count < 2) {
        say(drop::usage);
    } else {
        for (int i = 1; i < count; ++i)
            refused = !convert(arguments[i]) || refused;
    }
    wait_for_key();
    return refused ? 1 : 0;
}
