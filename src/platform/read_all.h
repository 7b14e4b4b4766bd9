// The read loop every platform shares: a system hands over fewer bytes than asked for whenever
// it likes, so the services read until the request is met or the file ends.
#pragma once

#include "platform/services.h"

#include <cstddef>

namespace services {

// read_once(into, count, error) is one read of the platform's own: it returns how many bytes
// arrived, 0 at the end of the file, or a negative number after setting error.
template <typename ReadOnce>
long read_all(void* into, std::size_t size, Error& error, ReadOnce read_once) {
    auto* const bytes = static_cast<unsigned char*>(into);
    std::size_t got = 0;
    while (got < size) {
        const long n = read_once(bytes + got, size - got, error);
        if (n == 0)
            break;
        if (n < 0)
            return -1;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

} // namespace services
