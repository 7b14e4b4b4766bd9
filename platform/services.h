// The few operating-system services the core stands on. Each platform file in this folder
// implements all of them; the core calls nothing else, which is what lets one core run on
// Linux, Windows and MS-DOS alike.
#pragma once

#include <cstddef>

namespace services {

// The platform's own error number (errno, or a DOS error code); 0 means none.
using Error = int;

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;

enum class Channel { output, error };

// Opens a file read-only, without translation of line ends. Returns a handle, or -1 and sets error.
int open_file(const char* name, Error& error);

// Reads until size bytes have arrived or the file ends, riding out short reads and interrupts.
// Returns how many bytes arrived, or -1 and sets error.
long read_file(int handle, void* into, std::size_t size, Error& error);

void close_file(int handle);

// Whether an open file is the very file that a channel writes into (the same file, not just
// the same name), so that rows or messages would overwrite or grow it. False where the system
// keeps no identity of files to compare.
bool is_output(int handle, Channel channel);

// Writes every byte or fails; no line-end translation happens here.
bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error);

// The form of text that whoever reads standard error takes: the usage screen's Shift_JIS bytes
// as they are, or UTF-8, which the platform hands on in the form its console takes. Asked on the
// usage path only, so that a conversion pays nothing for it.
enum class ScreenForm { shift_jis, utf8 };
ScreenForm screen_form();

// Closes standard output, so that an error the system reports only at close (a write lost on a
// network disk, a directory entry not written) is seen. A standard output that was never open
// is no failure: nothing can have been lost in it.
bool close_output(Error& error);

// One key from standard input, without echo and without waiting for a line end.
// Returns 0 to 255, or -1 once the input has ended.
int read_key();

// The platform's standard text for an error number, such as "No such file or directory".
const char* error_text(Error error);

// Ends the process; puts the console back the way it was found first.
[[noreturn]] void exit_process(int status);

} // namespace services
