# Fails when a file of a core layer includes a widget header, or a header of
# a layer it must not depend on. Run as a test:
#   cmake -DSOURCE_DIR=<repo> -P CheckLayering.cmake
#
# Dependencies point down only: ui -> core -> platform -> Qt Core, and core
# -> pdfengine. Between the core folders, a folder may include its own
# headers and those of the folders listed for it here; nothing else of the
# program (no ui/ folder, no controls, no app). The PDF engine includes no Qt
# at all, and the file-manager extension nothing of the main program.
#
# A ui/ folder may include its own core, the reusable controls, the cores
# below its own (the folders its core may include, and theirs in turn) and
# the ui/ folders of those cores; never the ui/ folder of a core beside or
# above its own, nor the application. The controls include only the
# platform layer.
cmake_policy(VERSION 3.25)

# sysfile holds plain POSIX helpers (no Qt, nothing of the program) that
# every folder may include, the file-manager extension's too.
set(allowed_sysfile "")
set(allowed_pdfengine "")
set(allowed_platform "")
set(allowed_settings platform)
set(allowed_engine settings platform pdfengine)
set(allowed_filelists platform pdfengine)
set(allowed_browser filelists platform)
set(allowed_tools engine filelists settings platform)
set(allowed_shellext "")
set(allowed_controls platform)
set(core_layers sysfile pdfengine platform engine settings filelists browser tools shellext)
set(no_qt_layers sysfile pdfengine shellext)

# The folders of the program: a file's include of "<folder>/..." names one.
set(program_folders ${core_layers} controls app)

foreach(layer IN LISTS core_layers ITEMS controls)
  if(NOT layer STREQUAL "sysfile")
    list(APPEND allowed_${layer} sysfile)
  endif()
endforeach()

# below_<layer>: every core folder that <layer> may reach, directly or
# through the folders it may include.
foreach(layer IN LISTS core_layers)
  set(reach ${allowed_${layer}})
  set(seen "")
  while(reach)
    list(POP_FRONT reach next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND reach ${allowed_${next}})
    endif()
  endwhile()
  set(below_${layer} ${seen})
endforeach()

set(offenders "")

# Adds to offenders every include of a program header in files that names
# neither a folder ("engine") nor a ui folder ("engine/ui") of allowed.
function(check_program_includes files owner allowed)
  foreach(f IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${f}")
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT header MATCHES "/" OR NOT folder IN_LIST program_folders)
        continue()  # a header beside the file, or of a library
      endif()
      set(area ${folder})
      if(header MATCHES "^[^/]+/ui/")
        set(area ${folder}/ui)
      endif()
      if(NOT area IN_LIST allowed)
        list(APPEND offenders "${shown}: ${owner} must not include \"${header}\"")
      endif()
    endforeach()
  endforeach()
  set(offenders ${offenders} PARENT_SCOPE)
endfunction()

# The core folders: no widgets, no Qt where there is none, only the layers
# listed for them.
foreach(layer IN LISTS core_layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  list(FILTER files EXCLUDE REGEX "/ui/")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${f}")
    file(STRINGS "${f}" widgets REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets|QWidget|QDialog|QMainWindow|QMessageBox|QApplication|QtGui)")
    if(widgets)
      list(APPEND offenders "${shown}: widgets: ${widgets}")
    endif()
    if(layer IN_LIST no_qt_layers)
      file(STRINGS "${f}" qt REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
      if(qt)
        list(APPEND offenders "${shown}: Qt in a layer without Qt: ${qt}")
      endif()
    endif()
  endforeach()
  check_program_includes("${files}" ${layer} "${layer};${allowed_${layer}}")
endforeach()

# The ui folders.
foreach(layer IN LISTS core_layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/ui/*.h" "${SOURCE_DIR}/src/${layer}/ui/*.cpp")
  set(allowed ${layer} ${layer}/ui controls ${below_${layer}})
  foreach(below IN LISTS below_${layer})
    list(APPEND allowed ${below}/ui)
  endforeach()
  check_program_includes("${files}" ${layer}/ui "${allowed}")
endforeach()

# The reusable controls.
file(GLOB_RECURSE files "${SOURCE_DIR}/src/controls/*.h" "${SOURCE_DIR}/src/controls/*.cpp")
check_program_includes("${files}" controls "controls;${allowed_controls}")

if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "Layering broken:\n${text}")
endif()
