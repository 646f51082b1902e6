# Fails when a file of a core layer includes a widget header, or a header of
# a layer it must not depend on. Run as a test:
#   cmake -DSOURCE_DIR=<repo> -P CheckLayering.cmake
#
# Dependencies point down only: ui -> core -> platform -> Qt Core, and core
# -> pdfengine. Between the core folders, a folder may include its own
# headers and those of the folders listed for it here; nothing else of the
# program (no ui/ folder, no controls, no app). The PDF engine includes no Qt
# at all, and the file-manager extension nothing of the main program.
cmake_policy(VERSION 3.25)

set(allowed_pdfengine "")
set(allowed_platform "")
set(allowed_settings platform)
set(allowed_engine settings platform pdfengine)
set(allowed_filelists platform pdfengine)
set(allowed_browser filelists platform)
set(allowed_tools engine filelists settings platform)
set(allowed_shellext "")
set(core_layers pdfengine platform engine settings filelists browser tools shellext)
set(no_qt_layers pdfengine shellext)

# The folders of the program: a file's include of "<folder>/..." names one.
set(program_folders ${core_layers} controls app)

set(offenders "")
foreach(layer IN LISTS core_layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  set(allowed ${layer} ${allowed_${layer}})
  foreach(f IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${f}")
    if(shown MATCHES "/ui/")
      continue()
    endif()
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
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT header MATCHES "/" OR NOT folder IN_LIST program_folders)
        continue()  # a header beside the file, or of a library
      endif()
      if(header MATCHES "/ui/" OR NOT folder IN_LIST allowed)
        list(APPEND offenders "${shown}: ${layer} must not include \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "Layering broken:\n${text}")
endif()
