#pragma once
// Whether the tests run under the sanitizers, and how a heavy test sizes its
// instance there.
//
// The sanitizer run (AddressSanitizer with UBSan, at -O0) does the same work
// several times slower. What it is for is the memory checks, which a smaller
// instance of the same shape exercises as well: so a test whose instance is
// heavy runs a share of it there, every check kept, and the release run
// keeps the full one. An instance that exists to pass a bound (a limit of
// ours or of a library) stays past that bound in both.
#include <cstddef>

namespace tamvero::test {

constexpr bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// A heavy instance's size: `full` in the release run, `sanitized` under the
// sanitizers.
template <class T>
constexpr T instanceSize(T full, T sanitized)
{
    return underAddressSanitizer() ? sanitized : full;
}

// Whether case `index` of a heavy test's cases (0, 1, 2 ...) runs in this
// build: every case in the release run; under the sanitizers every
// `stride`-th, starting at `offset`, so that instances of one test with the
// offsets 0 to stride - 1 still take every case between them.
constexpr bool caseRunsHere(std::size_t index, std::size_t stride, std::size_t offset = 0)
{
    return !underAddressSanitizer() || stride == 0 || index % stride == offset % stride;
}

}  // namespace tamvero::test
