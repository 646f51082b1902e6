# The layering check itself: each case writes one file (and, where the case
# needs them, empty headers for its include to find) into a small source tree
# and runs the check on it, which must pass or name the file. The check's
# functions run here, in this one process, for every case.
#   cmake -DCHECK=<CheckLayering.cmake> -DWORK_DIR=<scratch folder> -P layering_check_test.cmake
cmake_policy(VERSION 3.25)
set(LAYERING_CHECK_FUNCTIONS_ONLY ON)
include(${CHECK})

set(cases
  # name | file | line | expected: ok, or a text the failure names
  #   [| headers that exist, separated by ","]
  "core may include platform|src/engine/a.h|#include \"platform/pathutil.h\"|ok"
  "core may include the PDF engine|src/filelists/a.cpp|#include \"pdfengine/context.h\"|ok"
  "tools may include the job engine|src/tools/a.h|#include \"engine/tooljobs.h\"|ok"
  "a ui folder may include the cores below its own|src/tools/ui/a.h|#include \"settings/pagerangeparser.h\"|ok"
  "a ui folder may include the ui folders below its own|src/tools/ui/a.cpp|#include \"filelists/ui/listview.h\"|ok"
  "a ui folder may include the controls|src/engine/ui/a.cpp|#include \"controls/pathedit.h\"|ok"
  "a ui folder must not include a core beside its own|src/browser/ui/a.h|#include \"engine/jobui.h\"|browser/ui must not include \"engine/jobui.h\""
  "a ui folder must not include a ui folder above|src/filelists/ui/a.cpp|#include \"tools/ui/toolsheet.h\"|filelists/ui must not include"
  "a ui folder must not include the application|src/settings/ui/a.h|#include \"app/mainframe.h\"|settings/ui must not include"
  "every folder may include the POSIX helpers|src/shellext/a.cpp|#include \"sysfile/unixfile.h\"|ok"
  "the POSIX helpers include nothing of the program|src/sysfile/a.h|#include \"platform/pathutil.h\"|sysfile must not include"
  "the POSIX helpers have no Qt|src/sysfile/a.cpp|#include <QByteArray>|Qt in a layer without Qt"
  "controls may include the platform layer|src/controls/a.h|#include \"platform/messagebox.h\"|ok"
  "controls must not include a core above the platform|src/controls/a.cpp|#include \"settings/pagerangeparser.h\"|controls must not include"
  "library headers are not layers|src/platform/a.h|#include <hivex.h>|ok"
  "platform must not include the job engine|src/platform/a.h|#include \"engine/jobui.h\"|platform must not include \"engine/jobui.h\""
  "lists must not include the job engine|src/filelists/a.cpp|#include \"engine/pdfconverterdialog.h\"|filelists must not include"
  "the job engine must not include the lists|src/engine/a.h|#include \"filelists/filelistitem.h\"|engine must not include"
  "settings must not include the job engine|src/settings/a.h|#  include \"engine/jobui.h\"|settings must not include"
  "core must not include a ui folder|src/tools/a.cpp|#include \"tools/ui/toolsheet.h\"|tools must not include \"tools/ui/toolsheet.h\""
  "core must not include controls|src/browser/a.cpp|#include \"controls/pathedit.h\"|browser must not include"
  "core must not include widgets|src/engine/a.cpp|#include <QWidget>|widgets"
  "the PDF engine has no Qt|src/pdfengine/a.cpp|#include <QString>|Qt in a layer without Qt"
  "the PDF engine includes nothing above it|src/pdfengine/a.h|#include \"platform/pathutil.h\"|pdfengine must not include"
  # The PDF engine's own folders: the Context over the page copy, fonts and
  # images, and those over the output document.
  "the Context may include the page copy|src/pdfengine/a.cpp|#include \"pdfengine/pagecopy/pdisource.h\"|ok"
  "the page copy may include the output document|src/pdfengine/pagecopy/a.h|#include \"pdfengine/output/contextimpl.h\"|ok"
  "the page copy may include the engine's error|src/pdfengine/pagecopy/a.cpp|#include \"../error.h\"|ok"
  "the page copy may include its own headers|src/pdfengine/pagecopy/a.cpp|#include \"pdisource.h\"|ok"
  "the page copy must not include the Context|src/pdfengine/pagecopy/a.cpp|#include \"pdfengine/context.h\"|pdfengine/pagecopy must not include \"pdfengine/context.h\""
  "the page copy must not include the text calls|src/pdfengine/pagecopy/a.h|#include \"../graphicsstate.h\"|pdfengine/pagecopy must not include"
  "the page copy must not include the fonts|src/pdfengine/pagecopy/a.cpp|#include <pdfengine/font/pdffont.h>|pdfengine/pagecopy must not include"
  "the output document must not include the page copy|src/pdfengine/output/a.cpp|#include \"pdfengine/pagecopy/sourceimport.h\"|pdfengine/output must not include"
  "the output document must not include the Context|src/pdfengine/output/a.h|#include \"../context.h\"|pdfengine/output must not include"
  "the output document must not include the fonts|src/pdfengine/output/a.cpp|#include \"pdfengine/font/fonterrors.h\"|pdfengine/output must not include"
  "the content copy may include its own headers|src/pdfengine/pagecopy/content/a.cpp|#include \"joinedcontent.h\"|ok"
  "the content copy may include the source PDF|src/pdfengine/pagecopy/content/a.h|#include \"pdfengine/pagecopy/sourcepdf.h\"|ok"
  "the content copy may include the source PDF, relative|src/pdfengine/pagecopy/content/a.cpp|#include \"../sourceimport.h\"|ok"
  "the content copy may include the output document|src/pdfengine/pagecopy/content/a.h|#include \"pdfengine/output/contextimpl.h\"|ok"
  "the content copy must not include the source handle|src/pdfengine/pagecopy/content/a.cpp|#include \"pdfengine/pagecopy/pdisource.h\"|pdfengine/pagecopy/content must not include \"pdfengine/pagecopy/pdisource.h\""
  "the content copy must not include an importer|src/pdfengine/pagecopy/content/a.h|#include \"../annotationimport.h\"|pdfengine/pagecopy/content must not include"
  "the content copy must not include the Context|src/pdfengine/pagecopy/content/a.cpp|#include \"pdfengine/context.h\"|pdfengine/pagecopy must not include"
  "the source PDF may include its own modules|src/pdfengine/pagecopy/pagegeometry.cpp|#include \"pagetree.h\"|ok"
  "the source PDF must not include the content copy|src/pdfengine/pagecopy/sourceimport.cpp|#include \"content/pageform.h\"|(the source PDF) must not include \"content/pageform.h\""
  "the source PDF must not include the source handle|src/pdfengine/pagecopy/pagetree.h|#include <pdfengine/pagecopy/pdisource.h>|(the source PDF) must not include"
  "the source handle may include the content copy|src/pdfengine/pagecopy/pdisource.h|#include \"content/contentsource.h\"|ok"
  "the fonts must not include the page copy|src/pdfengine/font/a.cpp|#include \"../pagecopy/pdisource.h\"|pdfengine/font must not include"
  "the images must not include the Context|src/pdfengine/image/a.cpp|#include \"pdfengine/context.h\"|pdfengine/image must not include"
  "the extension links nothing of the program|src/shellext/a.cpp|#include \"platform/pathutil.h\"|shellext must not include"
  # Every spelling of an include names the header it reaches.
  "a layer in angle brackets|src/browser/a.cpp|#include <engine/jobui.h>|browser must not include \"engine/jobui.h\""
  "a layer in angle brackets from a ui folder|src/browser/ui/a.h|#include <engine/jobui.h>|browser/ui must not include"
  "a layer relative to the including file|src/browser/a.cpp|#include \"../engine/jobui.h\"|browser must not include \"../engine/jobui.h\" (src/engine/jobui.h)"
  "a layer relative to a ui folder|src/browser/ui/a.h|#include \"../../engine/jobui.h\"|browser/ui must not include"
  "a ui folder above, relative|src/filelists/ui/a.cpp|#include \"../../tools/ui/toolsheet.h\"|filelists/ui must not include"
  "a layer through a ./ step|src/browser/a.cpp|#include \"./../engine/jobui.h\"|browser must not include"
  "a layer through ./ from the include root|src/platform/a.h|#include \"./engine/jobui.h\"|platform must not include"
  "a layer through a detour|src/platform/a.h|#include \"platform/../engine/jobui.h\"|platform must not include"
  "a layer through a doubled slash|src/platform/a.h|#include <engine//jobui.h>|platform must not include"
  "a layer in angle brackets, relative|src/browser/a.cpp|#include <../engine/jobui.h>|browser must not include"
  "the own ui folder from beside|src/tools/a.cpp|#include \"ui/toolsheet.h\"|tools must not include \"ui/toolsheet.h\" (src/tools/ui/toolsheet.h)"
  "a layer relative to a subfolder|src/pdfengine/font/a.cpp|#include \"../../platform/pathutil.h\"|pdfengine must not include"
  "an include without spaces|src/filelists/a.cpp|#include\"engine/jobui.h\"|filelists must not include"
  "an include with spaces around the hash|src/filelists/a.cpp| # include <engine/jobui.h>|filelists must not include"
  "an include with a comment inside|src/filelists/a.cpp|#/* a */include /* b */ \"engine/jobui.h\"|filelists must not include"
  "an include continued on the next line|src/filelists/a.cpp|#include \\\n  \"engine/jobui.h\"|filelists must not include"
  "an include in digraph spelling|src/filelists/a.cpp|%:include \"engine/jobui.h\"|filelists must not include"
  "an include_next|src/filelists/a.cpp|#include_next <engine/jobui.h>|filelists must not include"
  "an include after other lines|src/filelists/a.cpp|#pragma once\n#define A 1\nint a = 0\n#include <engine/jobui.h>|filelists must not include"
  "widgets in quotes|src/engine/a.cpp|#include \"QtWidgets/QWidget\"|widgets"
  "Qt in quotes in a layer without Qt|src/sysfile/a.cpp|#include \"QString\"|Qt in a layer without Qt"
  "a C file of the extension|src/shellext/nautilus/a.c|#include \"../../platform/pathutil.h\"|shellext must not include"
  "an allowed layer relative to the including file|src/engine/a.cpp|#include \"../platform/pathutil.h\"|ok"
  "a header beside through ./|src/engine/a.cpp|#include \"./pagelists.h\"|ok"
  "a header of a subfolder|src/pdfengine/a.cpp|#include \"font/fontfile.h\"|ok"
  "a header beside from a subfolder|src/pdfengine/font/a.cpp|#include \"../error.h\"|ok"
  "a header outside the program folders|src/engine/a.cpp|#include \"../../tests/support/a.h\"|ok"
  "a quoted name found beside the file is that header|src/browser/ui/a.h|#include \"engine/jobui.h\"|ok|src/browser/ui/engine/jobui.h,src/engine/jobui.h"
  "a quoted name not found beside is the include root's|src/browser/ui/a.h|#include \"engine/jobui.h\"|browser/ui must not include \"engine/jobui.h\" (src/engine/jobui.h)|src/engine/jobui.h"
  "a name in angle brackets is the include root's|src/browser/ui/a.h|#include <engine/jobui.h>|browser/ui must not include|src/browser/ui/engine/jobui.h,src/engine/jobui.h"
  "an include in a comment line is not read|src/filelists/a.cpp|// #include <engine/jobui.h>|ok")

set(failures "")
# Every case in a tree of its own, and again in a tree under a folder named
# "ui", as a clone may lie: only the folders inside the tree count.
set(roots "${WORK_DIR}/tree" "${WORK_DIR}/ui/tree")
foreach(root IN LISTS roots)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  list(GET fields 3 expected)
  set(headers "")
  list(LENGTH fields count)
  if(count GREATER 4)
    list(GET fields 4 headers)
    string(REPLACE "," ";" headers "${headers}")
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(WRITE "${root}/${file}" "${line}\n")
  foreach(header IN LISTS headers)
    file(WRITE "${root}/${header}" "")
  endforeach()
  set(SOURCE_DIR "${root}")
  check_layering(offenders)
  list(JOIN offenders "\n" out)
  if(expected STREQUAL "ok")
    if(offenders)
      list(APPEND failures "${name} (in ${root}): refused\n${out}")
    endif()
  else()
    string(FIND "${out}" "${expected}" at)
    string(FIND "${out}" "${file}" named)
    if(NOT offenders OR at EQUAL -1 OR named EQUAL -1)
      list(APPEND failures "${name} (in ${root}): not refused as expected (${expected})\n${out}")
    endif()
  endif()
endforeach()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
