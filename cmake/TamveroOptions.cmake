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
endif()

# Libraries that must stay free of widgets link only these.
set(TAMVERO_CORE_QT Qt6::Core)

if(TAMVERO_BUILD_FUZZ)
  # Coverage for the fuzzers in every library they link.
  target_compile_options(tamvero_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(tamvero_options INTERFACE -fsanitize=address,undefined)
endif()
