cmake_minimum_required(VERSION 3.20)
# Run at build time (cmake -P) over the window sources: a stock file dialog, or a print dialog
# whose "…" opens one, reads the files of the folder it shows; on the database's folder that drops
# SQLite's locks. Only forms/common/file_chooser.cpp may create them, the content-blind way.
#   -DSOURCES=a.cpp;b.cpp -DALLOWED=file_chooser.cpp -DSTAMP=out.stamp
set(patterns
  "QFileDialog::get"                       # the static pickers
  "QFileDialog[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({;]"   # a dialog object
  "new[ \t]+QFileDialog"
  "QPrintDialog"                           # its output-file "…" is a stock file dialog
  "QPrintPreviewDialog"                    # its 打印 opens a QPrintDialog
  "QPageSetupDialog"
  "getOpenFileName|getSaveFileName|getExistingDirectory")
set(failures "")
foreach(source IN LISTS SOURCES)
  get_filename_component(name ${source} NAME)
  if(name IN_LIST ALLOWED)
    continue()
  endif()
  file(STRINGS ${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    foreach(pattern IN LISTS patterns)
      if(line MATCHES "${pattern}")
        string(APPEND failures "${source}:${number}: ${line}\n")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "File and print dialogs go through forms/common/file_chooser.h "
    "(ChooseFileSafely, ExecPrintDialog, ExecPrintPreview), which never read a file:\n${failures}")
endif()
file(WRITE ${STAMP} "checked\n")
