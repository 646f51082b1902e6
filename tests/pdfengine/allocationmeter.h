#pragma once
// How much a piece of work allocates: this test program replaces the global
// operator new with one that adds every request made on a thread to the
// meter living on that thread. Memory from malloc (the C codec libraries'
// own small tables) is not counted; what the engine holds in containers is.
#include <cstdint>

namespace pdfengine::test {

class AllocationMeter {
public:
    // Counts from now on, on the calling thread only; meters do not nest.
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // Bytes requested from operator new on this thread since construction
    // (freed ones included), an upper bound of what was held at once.
    std::uint64_t bytes() const { return m_bytes; }

private:
    std::uint64_t m_bytes = 0;
};

}  // namespace pdfengine::test
