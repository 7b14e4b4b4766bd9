// The write loop every platform shares, as reads share read_all: a system may take fewer bytes
// than asked for, so the services write until every byte has gone or a write fails.
#pragma once

#include "platform/services.h"

#include <cstddef>

namespace services {

// write_once(from, count, error) is one write of the platform's own: it returns how many bytes
// it took, or a negative number after setting error. A write that takes nothing of a non-empty
// request is a failure too, reported as no_space, the usual reason for it (a full disk);
// trying again would only spin.
template <typename WriteOnce>
bool write_all(const void* bytes, std::size_t size, Error no_space, Error& error,
               WriteOnce write_once) {
    const auto* const data = static_cast<const unsigned char*>(bytes);
    std::size_t sent = 0;
    while (sent < size) {
        const long n = write_once(data + sent, size - sent, error);
        if (n < 0)
            return false;
        if (n == 0) {
            error = no_space;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace services
