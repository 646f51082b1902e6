// Our programs link jemalloc in place of the C library's malloc (page imports
// spend much of their time allocating small objects). Nothing calls it by
// name, so a toolchain that drops unreferenced libraries would silently give
// the C library's allocator back; this checks that malloc, and with it every
// library's allocations, resolve into jemalloc.
#include <cstdlib>
#include <string>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

std::string objectDefining(void* symbol)
{
    Dl_info info{};
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

TEST(ProgramAllocator, MallocResolvesToTheLinkedAllocator)
{
    if (std::string(TAMVERO_PROGRAM_ALLOCATOR) != "jemalloc")
        GTEST_SKIP() << "This build keeps the C library's allocator";
    void* (*mallocFunction)(size_t) = &std::malloc;
    EXPECT_NE(objectDefining(reinterpret_cast<void*>(mallocFunction)).find("libjemalloc"), std::string::npos);
    void* (*resolved)(size_t) = reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_DEFAULT, "malloc"));
    EXPECT_NE(objectDefining(reinterpret_cast<void*>(resolved)).find("libjemalloc"), std::string::npos);
}

}  // namespace
