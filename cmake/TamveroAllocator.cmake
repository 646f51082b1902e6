# The allocator of our programs.
#
# Importing pages builds and drops tens of thousands of small libqpdf objects
# for every source file; with glibc's malloc a third of an import went to its
# bin bookkeeping (consolidating fast bins, sorting the unsorted list). jemalloc
# keeps per-size free lists and does the same work in a fraction of the time,
# at the same peak memory.
#
# tamvero_use_program_allocator(<executable>) links it into one of our own
# programs (the manager, the test and benchmark programs), with the options
# of programallocatoroptions.cpp (address space it frees goes back to the
# system, as with the C library's allocator). Nothing calls jemalloc by name:
# its malloc replaces the C library's because the library is on the
# program's link line, so the link must survive --as-needed. Modules
# loaded into other programs (the file-manager extensions) never take it, and
# sanitizer or fuzzer builds keep the C library's allocator, which their
# runtimes replace.
option(TAMVERO_JEMALLOC "Link our programs with jemalloc" ON)

if(TAMVERO_JEMALLOC AND NOT TAMVERO_SANITIZE AND NOT TAMVERO_BUILD_FUZZ)
  find_library(TAMVERO_JEMALLOC_LIBRARY NAMES jemalloc REQUIRED)
  set(TAMVERO_PROGRAM_ALLOCATOR jemalloc)
else()
  set(TAMVERO_PROGRAM_ALLOCATOR libc)
endif()

function(tamvero_use_program_allocator target)
  if(TAMVERO_PROGRAM_ALLOCATOR STREQUAL "jemalloc")
    target_link_libraries(${target} PRIVATE
      "-Wl,--push-state,--no-as-needed" "${TAMVERO_JEMALLOC_LIBRARY}" "-Wl,--pop-state")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/programallocatoroptions.cpp)
  endif()
  target_compile_definitions(${target} PRIVATE
    TAMVERO_PROGRAM_ALLOCATOR="${TAMVERO_PROGRAM_ALLOCATOR}")
endfunction()
