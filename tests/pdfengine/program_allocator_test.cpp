// Our programs link jemalloc in place of the C library's malloc (page imports
// spend much of their time allocating small objects). Nothing calls it by
// name, so a toolchain that drops unreferenced libraries would silently give
// the C library's allocator back; this checks that malloc, and with it every
// library's allocations, resolve into jemalloc, and that it runs with the
// options our programs give it.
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

// The address space jemalloc frees goes back to the system (its option
// "retain" off): kept mapped, what a decode of libqpdf grew through cost
// sources their objects under a limit on the address space
// (inflatingstreams_test.cpp shows that whole).
TEST(ProgramAllocator, FreedAddressSpaceGoesBackToTheSystem)
{
    if (std::string(TAMVERO_PROGRAM_ALLOCATOR) != "jemalloc")
        GTEST_SKIP() << "This build keeps the C library's allocator";
    using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
    auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    ASSERT_NE(mallctl, nullptr);
    bool retain = true;
    size_t size = sizeof retain;
    ASSERT_EQ(mallctl("opt.retain", &retain, &size, nullptr, 0), 0);
    EXPECT_FALSE(retain);
}

}  // namespace
