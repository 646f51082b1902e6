#pragma once
// Random bits for names of temporary files and document IDs: unpredictable,
// not secret. One getrandom(2) call; constructing a std::random_device per
// file costs more than the rest of a small file's name.

#include <cstdint>
#include <random>

#include <sys/random.h>

namespace pdfengine {

inline std::uint64_t randomBits()
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace pdfengine
