#include "allocationmeter.h"

#include <cstdlib>
#include <new>

namespace pdfengine::test {
namespace {

// The counter of the meter on this thread; null while none lives.
thread_local std::uint64_t* t_counter = nullptr;

void* allocate(std::size_t size)
{
    if (t_counter)
        *t_counter += size;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

}  // namespace

AllocationMeter::AllocationMeter() { t_counter = &m_bytes; }

AllocationMeter::~AllocationMeter() { t_counter = nullptr; }

}  // namespace pdfengine::test

// The replaced forms hand out malloc's memory, so every delete frees it;
// the aligned forms stay the library's, which pair with each other.
void* operator new(std::size_t size) { return pdfengine::test::allocate(size); }
void* operator new[](std::size_t size) { return pdfengine::test::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return pdfengine::test::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
