# One interface target carries the language level, the warnings and the Qt
# strictness switches; every target of the project links it.
add_library(tamvero_options INTERFACE)
target_compile_features(tamvero_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(tamvero_options INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
if(TAMVERO_WERROR)
  target_compile_options(tamvero_options INTERFACE -Werror)
endif()

target_compile_definitions(tamvero_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

if(TAMVERO_SANITIZE)
  target_compile_options(tamvero_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tamvero_options INTERFACE -fsanitize=address,undefined)
  # The sanitizers' metadata (a descriptor for every global, a source
  # location for every check) makes about a million relative relocations in
  # a position-independent test program, which the loader applies (touching
  # every page they fall on) at each start: a third of a test's start-up,
  # and every test runs in a process of its own. Programs linked at a fixed
  # address need none of them. The objects stay position-independent code,
  # as Qt asks.
  target_link_options(tamvero_options INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# Libraries that must stay free of widgets link only these.
set(TAMVERO_CORE_QT Qt6::Core)

if(TAMVERO_BUILD_FUZZ)
  # Coverage for the fuzzers in every library they link.
  target_compile_options(tamvero_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(tamvero_options INTERFACE -fsanitize=address,undefined)
endif()

# lld links the large test programs several times faster than the default
# linker; builds use it wherever it is installed (scripts/install-deps.sh
# installs it).
option(TAMVERO_USE_LLD "Link with lld when it is installed" ON)
if(TAMVERO_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TAMVERO_LINKER_LLD)
  if(TAMVERO_LINKER_LLD)
    target_link_options(tamvero_options INTERFACE -fuse-ld=lld)
  endif()
endif()

# How much debug information the build type's flags give way to: "full" keeps
# them, "lines" (-g1) keeps what stack traces and sanitizer reports need,
# "none" (-g0) none. CI builds with less: debug information is a large part of
# compile and link time, and nobody steps through CI's binaries.
set(TAMVERO_DEBUG_INFO "full" CACHE STRING "Debug information: full, lines or none")
set_property(CACHE TAMVERO_DEBUG_INFO PROPERTY STRINGS full lines none)
if(TAMVERO_DEBUG_INFO STREQUAL "lines")
  target_compile_options(tamvero_options INTERFACE -g1)
elseif(TAMVERO_DEBUG_INFO STREQUAL "none")
  target_compile_options(tamvero_options INTERFACE -g0)
elseif(NOT TAMVERO_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "TAMVERO_DEBUG_INFO must be full, lines or none, not \"${TAMVERO_DEBUG_INFO}\"")
endif()

# Unity builds compile a folder's sources a few at a time in one translation
# unit, so the Qt, libqpdf and GoogleTest headers are parsed once a batch
# instead of once a file: about half the build's time on a small machine.
# CI builds this way; a developer's build keeps one unit a file, which also
# checks that every file includes what it uses. In a batch the files that
# follow a .cpp see it as included, so GCC's warning about members of types
# from an anonymous namespace (meant for headers) does not apply.
option(TAMVERO_UNITY_BUILD "Compile sources in batches (faster clean builds)" OFF)
if(TAMVERO_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tamvero_options INTERFACE -Wno-subobject-linkage)
  endif()
endif()
