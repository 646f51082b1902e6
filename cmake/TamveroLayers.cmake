# tamvero_add_layer(<target> PUBLIC_LIBS ... PRIVATE_LIBS ... [RECURSE])
# One static library per layer, made of the .cpp files of the calling folder
# (and its subfolders with RECURSE, except ui/ folders, which are layers of
# their own). A layer with no sources yet is an interface library, so that
# the targets above it link the same way from the first day.
function(tamvero_add_layer target)
  cmake_parse_arguments(ARG "RECURSE" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/ui/")
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC tamvero_options ${ARG_PUBLIC_LIBS}
                                    PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE tamvero_options ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
