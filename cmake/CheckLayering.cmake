# Fails when a file of a core layer includes a widget header, or a header of
# a layer it must not depend on. Run as a test:
#   cmake -DSOURCE_DIR=<repo> -P CheckLayering.cmake
# Included with LAYERING_CHECK_FUNCTIONS_ONLY set, it only defines
# check_layering(<out>), which sets <out> to the offences of the tree at
# SOURCE_DIR (the check's own test runs it on many small trees in one
# process).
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
#
# Inside the PDF engine, its folders are layers too (pdfengine_folders
# below): the output document at the bottom, the page copy, fonts and images
# over it, the Context at the top. Inside the page copy, three layers
# (pagecopy_source_modules below): the source PDF as read, the content copy
# (pagecopy/content/) over it, the source handle and the importers on top.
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

# The PDF engine's own folders, bottom up. The output document being built
# (output/) includes no other folder of the engine; the page copy, which
# reads source PDFs (pagecopy/), the fonts and the images each include the
# output document but not each other; the engine's top folder, the Context
# and its calls, includes them all. Every folder may include the engine's
# error type, the lines it notes of a page and the stop its long work polls
# (error.h, endpagewarning.h, stop.h: they include nothing of the engine).
set(pdfengine_folders output pagecopy font image)
set(allowed_pdfengine_output "")
set(allowed_pdfengine_pagecopy output)
set(allowed_pdfengine_font output)
set(allowed_pdfengine_image output)
set(pdfengine_shared_headers error.h endpagewarning.h stop.h)

# The page copy's layers, bottom up. The source PDF as read: its pages and
# their geometry, the names it could not read, its object streams read as
# they are needed, the references the output
# makes to its objects (the modules of pagecopy/ named here, a header and its
# source each); they include only each other. The content copy
# (pagecopy/content/: the stored page, the forms, the parts and the state
# they leave, the reading of content) includes itself and the source PDF,
# never the source handle (pdisource.h) nor the importers above it: what it
# needs of a source is ContentSource, which the handle extends. The rest of
# pagecopy/ (the handle, annotations, fields, links, optional content) may
# include all of the page copy.
set(pagecopy_source_modules sourcepdf pagetree pagegeometry sourceimport unreadablenames objectstreams)
set(allowed_pagecopy_source source)
set(allowed_pagecopy_content content source)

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

# Sets <out> to the C and C++ sources and headers under <folder>.
function(sources_under folder out)
  set(globs "")
  foreach(extension IN ITEMS h hh hpp hxx inl c cc cpp cxx)
    list(APPEND globs "${folder}/*.${extension}")
  endforeach()
  file(GLOB_RECURSE files ${globs})
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Sets <out> to the headers a file includes, one entry each, as written, with
# the delimiter they are written with: "<engine/jobui.h>" or "\"jobui.h\"".
# Every spelling the preprocessor reads as an include counts: spaces or none
# around the "#", the "%:" digraph, comments inside the line, include_next and
# import, and lines continued with a backslash.
function(read_includes file out)
  file(READ "${file}" text)
  string(REPLACE "\\\r\n" "" text "${text}")
  string(REPLACE "\\\n" "" text "${text}")
  # Every directive line; a ";" ends the text taken (CMake lists split at it,
  # and no include's name holds one).
  string(REGEX MATCHALL "\n[ \t]*(#|%:)[^\n;]*" directives "\n${text}")
  set(headers "")
  foreach(line IN LISTS directives)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " line "${line}")
    if(line MATCHES "^\n[ \t]*(#|%:)[ \t]*(include|include_next|import)[ \t]*(<[^>]+>|\"[^\"]+\")")
      list(APPEND headers "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

# Sets <out> to <path> relative to <folder> when it lies inside it, else to "".
function(path_inside folder path out)
  set(relative "")
  cmake_path(IS_PREFIX folder "${path}" NORMALIZE inside)
  if(inside)
    file(RELATIVE_PATH relative "${folder}" "${path}")
  endif()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# Sets <out> to the program area ("engine", "engine/ui") a path lies in, or to
# "" for a path outside the program's folders.
function(area_of path out)
  set(area "")
  path_inside("${SOURCE_DIR}/src" "${path}" relative)
  if(relative)
    if(relative MATCHES "^([^/]+)/(ui/)?" AND CMAKE_MATCH_1 IN_LIST program_folders)
      set(area ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2)
        set(area ${CMAKE_MATCH_1}/ui)
      endif()
    endif()
  endif()
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# Sets <out> to the part of the PDF engine a path lies in: one of
# pdfengine_folders, "shared" for the headers every folder may include,
# "top" for the rest of src/pdfengine; "" for a path outside the engine.
function(engine_area_of path out)
  set(area "")
  path_inside("${SOURCE_DIR}/src/pdfengine" "${path}" relative)
  if(relative)
    set(area top)
    if(relative MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST pdfengine_folders)
      set(area ${CMAKE_MATCH_1})
    elseif(relative IN_LIST pdfengine_shared_headers)
      set(area shared)
    endif()
  endif()
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# Sets <out> to the layer of the page copy a path lies in: "content" for
# pagecopy/content/, "source" for the modules of pagecopy_source_modules,
# "top" for the other sources and headers of pagecopy/ itself; "" for any
# other path (a library's header looked for beside the including file).
function(pagecopy_area_of path out)
  set(area "")
  path_inside("${SOURCE_DIR}/src/pdfengine/pagecopy" "${path}" relative)
  if(relative MATCHES "^content/")
    set(area content)
  elseif(relative MATCHES "^([^/]+)\\.(h|hh|hpp|hxx|inl|c|cc|cpp|cxx)$")
    set(area top)
    if(CMAKE_MATCH_1 IN_LIST pagecopy_source_modules)
      set(area source)
    endif()
  endif()
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# Sets <out> to the paths an include of <header> in <delimiter> ("<" or "\"")
# may stand for. The compiler takes the
# first that exists, in its order: a quoted name is looked for beside the
# including file first, then in the include roots; a name in angle brackets
# in the include roots (beside the file last, as a guess for a name that
# would not compile anyway). When none exists yet (a header still to be
# written, a library's), each of them is one the include may stand for.
function(include_candidates file delimiter header out)
  get_filename_component(beside "${file}" DIRECTORY)
  # The folders the build searches for includes (every layer adds src/).
  set(include_roots "${SOURCE_DIR}/src")
  if(delimiter STREQUAL "<")
    set(bases ${include_roots} "${beside}")
  else()
    set(bases "${beside}" ${include_roots})
  endif()
  set(paths "")
  foreach(base IN LISTS bases)
    cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE path)
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      set(${out} "${path}" PARENT_SCOPE)
      return()
    endif()
    list(APPEND paths "${path}")
  endforeach()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Adds to offenders every include in files of a program header outside the
# areas of allowed (folders "engine" and ui folders "engine/ui"), however the
# include is spelled: a name in angle brackets or quotes, relative to the
# including file ("../engine/jobui.h", "./ui/x.h") or to an include root.
# Core folders get no widget headers, and no_qt true keeps Qt out. With a
# fifth argument, the function that names the area of a path (as area_of
# does) for a check inside one layer, only the areas are checked: the files
# were checked for Qt and widgets as files of their layer.
function(check_includes files owner allowed no_qt)
  set(area_function area_of)
  set(inside_layer FALSE)
  if(ARGC GREATER 4)
    set(area_function ${ARGV4})
    set(inside_layer TRUE)
  endif()
  foreach(f IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${f}")
    read_includes("${f}" includes)
    foreach(include IN LISTS includes)
      string(REGEX MATCH "^(.)(.*).$" include "${include}")
      set(delimiter "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(NOT inside_layer AND NOT owner MATCHES "/ui$|^controls$"
         AND header MATCHES "^(QtWidgets|QWidget|QDialog|QMainWindow|QMessageBox|QApplication|QtGui)")
        list(APPEND offenders "${shown}: widgets: #include ${include}")
      endif()
      if(no_qt AND header MATCHES "^Q")
        list(APPEND offenders "${shown}: Qt in a layer without Qt: #include ${include}")
      endif()
      include_candidates("${f}" "${delimiter}" "${header}" paths)
      foreach(path IN LISTS paths)
        cmake_language(CALL ${area_function} "${path}" area)
        if(area AND NOT area IN_LIST allowed)
          file(RELATIVE_PATH target "${SOURCE_DIR}" "${path}")
          list(APPEND offenders "${shown}: ${owner} must not include \"${header}\" (${target})")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(offenders ${offenders} PARENT_SCOPE)
endfunction()

# Sets <out> to the offences of the tree at SOURCE_DIR, one text each.
function(check_layering out)
  set(offenders "")

  # The core folders: no widgets, no Qt where there is none, only the layers
  # listed for them.
  foreach(layer IN LISTS core_layers)
    sources_under("${SOURCE_DIR}/src/${layer}" all_files)
    # Its own ui folder is checked below; the test reads the path inside
    # the layer only (a clone may lie under a folder named "ui").
    set(files "")
    foreach(file IN LISTS all_files)
      file(RELATIVE_PATH inside "${SOURCE_DIR}/src/${layer}" "${file}")
      if(NOT inside MATCHES "^ui/")
        list(APPEND files "${file}")
      endif()
    endforeach()
    set(no_qt FALSE)
    if(layer IN_LIST no_qt_layers)
      set(no_qt TRUE)
    endif()
    check_includes("${files}" ${layer} "${layer};${allowed_${layer}}" ${no_qt})
  endforeach()

  # The ui folders.
  foreach(layer IN LISTS core_layers)
    sources_under("${SOURCE_DIR}/src/${layer}/ui" files)
    set(allowed ${layer} ${layer}/ui controls ${below_${layer}})
    foreach(below IN LISTS below_${layer})
      list(APPEND allowed ${below}/ui)
    endforeach()
    check_includes("${files}" ${layer}/ui "${allowed}" FALSE)
  endforeach()

  # The PDF engine's own folders.
  foreach(folder IN LISTS pdfengine_folders)
    sources_under("${SOURCE_DIR}/src/pdfengine/${folder}" files)
    check_includes("${files}" pdfengine/${folder} "${folder};shared;${allowed_pdfengine_${folder}}" FALSE
                   engine_area_of)
  endforeach()

  # The page copy's layers.
  sources_under("${SOURCE_DIR}/src/pdfengine/pagecopy/content" files)
  check_includes("${files}" pdfengine/pagecopy/content "${allowed_pagecopy_content}" FALSE pagecopy_area_of)
  sources_under("${SOURCE_DIR}/src/pdfengine/pagecopy" all_files)
  set(files "")
  foreach(file IN LISTS all_files)
    pagecopy_area_of("${file}" area)
    if(area STREQUAL "source")
      list(APPEND files "${file}")
    endif()
  endforeach()
  check_includes("${files}" "pdfengine/pagecopy (the source PDF)" "${allowed_pagecopy_source}" FALSE
                 pagecopy_area_of)

  # The reusable controls.
  sources_under("${SOURCE_DIR}/src/controls" files)
  check_includes("${files}" controls "controls;${allowed_controls}" FALSE)
  set(${out} "${offenders}" PARENT_SCOPE)
endfunction()

if(NOT LAYERING_CHECK_FUNCTIONS_ONLY)
  check_layering(offenders)
  if(offenders)
    list(JOIN offenders "\n" text)
    message(FATAL_ERROR "Layering broken:\n${text}")
  endif()
endif()
