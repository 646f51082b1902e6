#pragma once
// Random bits for names of temporary files and document IDs: unpredictable,
// not secret. One getrandom(2) call fills a small pool of each thread: a
// system call (or a std::random_device) per file costs more than the rest
// of a small file's name, and a job writing thousands of small files asks
// for three values a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include <sys/random.h>

namespace pdfengine {

inline std::uint64_t randomBits()
{
    thread_local std::array<std::uint64_t, 32> pool;
    thread_local std::size_t left = 0;
    if (left == 0) {
        if (::getrandom(pool.data(), sizeof pool, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof pool)) {
            std::random_device device;
            for (std::uint64_t& bits : pool)
                bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
        left = pool.size();
    }
    return pool[--left];
}

}  // namespace pdfengine
