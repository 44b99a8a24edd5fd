# make install and make deb. The program folder is installed whole, as it is built, into
# <prefix>/lib/qexstudio (programs, libraries with their $ORIGIN search path, plug-ins, the
# texts of Eng/ and the program data): every program finds its plug-ins and data from its own
# place, as in the build, and never from the current folder. <prefix>/bin holds a link to each
# program; the running program resolves the link to its real folder.
include(GNUInstallDirs)
set(QEX_INSTALL_PROGRAM_DIR "lib/qexstudio")
set(QEX_INSTALL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/qexstudio")

get_property(_qex_deliverables GLOBAL PROPERTY QEX_DELIVERABLES)
install(TARGETS ${_qex_deliverables}
  RUNTIME DESTINATION ${QEX_INSTALL_PROGRAM_DIR}
  LIBRARY DESTINATION ${QEX_INSTALL_PROGRAM_DIR})
# The data and texts that the build copies into the program folder beside the deliverables. The
# copy of FFTW's library is left out: the installed program folder links to the system's own.
install(DIRECTORY "${QEX_BIN_DIR}/" DESTINATION ${QEX_INSTALL_PROGRAM_DIR}
  FILES_MATCHING PATTERN "*.txt" PATTERN "*.xml" PATTERN "*.wnd" PATTERN "*.BMP" PATTERN "*.bmp")
if(QEX_FFTW3_LIBRARY)
  get_filename_component(_qex_fftw3_real "${QEX_FFTW3_LIBRARY}" REALPATH)
  get_filename_component(_qex_fftw3_dir "${_qex_fftw3_real}" DIRECTORY)
  set(_qex_fftw3_link "${_qex_fftw3_dir}/libfftw3.so.3")
else()
  set(_qex_fftw3_link "")
endif()

set(_qex_programs "")
file(STRINGS "${PROJECT_SOURCE_DIR}/data/programs.txt" _qex_program_lines REGEX "^[^#]")
foreach(line ${_qex_program_lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 title)
  list(GET fields 2 summary)
  list(GET fields 3 args)
  list(GET fields 4 categories)
  list(GET fields 5 kinds)
  list(APPEND _qex_programs ${name})
  if(categories STREQUAL "")
    continue()
  endif()
  string(REPLACE "," ";" categories "${categories};")
  string(REPLACE "," ";" kinds "${kinds}")
  # One desktop entry a program a user starts from a menu, with the files it opens when handed them.
  set(mime "")
  if(kinds STREQUAL "recording")
    set(mime "MimeType=application/x-qexstudio-recording;application/x-qexstudio-average;application/x-edf;application/x-biosemi-bdf;application/x-gdf;application/x-brainvision-header;application/x-bci2000-data;\n")
  elseif(NOT kinds STREQUAL "")
    set(mime "MimeType=${kinds};\n")
  endif()
  set(exec "${name}")
  if(args MATCHES "\\.\\.\\.")
    string(APPEND exec " %F")
  elseif(NOT args STREQUAL "")
    string(APPEND exec " %f")
  endif()
  # A tool's entry is named after the workbench's in the sorted lists of the desktop database:
  # where a tool offers to open one of the suite's files too (a .qex), the workbench, listed
  # first, stays the program a double click starts, and the tool is offered under "Open With".
  set(icon qexstudio-tool)
  set(id qexstudio-tool-${name})
  if(name STREQUAL "QexStudio")
    set(icon qexstudio)
    set(id qexstudio-${name})
  endif()
  set(entry "[Desktop Entry]\nType=Application\nName=${title}\nComment=${summary}\nExec=${exec}\nTryExec=${name}\nIcon=${icon}\nTerminal=false\nCategories=${categories}\n${mime}")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/desktop/${id}.desktop" CONTENT "${entry}")
  install(FILES "${CMAKE_BINARY_DIR}/desktop/${id}.desktop" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/programs.txt")

install(FILES data/desktop/qexstudio.svg data/desktop/qexstudio-tool.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES data/desktop/qexstudio-mime.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME qexstudio.xml)
install(FILES README.md DESTINATION ${QEX_INSTALL_DOC_DIR})
# Debian's copyright and changelog, staged by scripts/make-deb.sh for the package only.
install(DIRECTORY "${CMAKE_BINARY_DIR}/debian-doc/" DESTINATION ${QEX_INSTALL_DOC_DIR} OPTIONAL)
install(DIRECTORY docs/ DESTINATION ${QEX_INSTALL_DOC_DIR})

# The links in bin/, and the program folder's link to FFTW (DESTDIR honoured, for packages).
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/bin\")
  foreach(p ${_qex_programs})
    file(CREATE_LINK \"../${QEX_INSTALL_PROGRAM_DIR}/\${p}\" \"\${root}/bin/\${p}\" SYMBOLIC)
  endforeach()
  if(NOT \"${_qex_fftw3_link}\" STREQUAL \"\")
    # Relative where the system's library lies under the same prefix (/usr), as a package wants.
    set(target \"${_qex_fftw3_link}\")
    string(FIND \"\${target}\" \"\${CMAKE_INSTALL_PREFIX}/\" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${QEX_INSTALL_PROGRAM_DIR}\" \"\${target}\")
    endif()
    file(CREATE_LINK \"\${target}\" \"\${root}/${QEX_INSTALL_PROGRAM_DIR}/libfftw3.so.3\" SYMBOLIC)
  endif()
")

# make deb: CPack's Debian generator over the same install.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qexstudio)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "QexStudio maintainers <maintainers@users.noreply.c-seed-f66c1300.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EEG and brain-computer-interface workbench and tools")
set(CPACK_PACKAGE_DESCRIPTION "A workbench that opens recordings of many acquisition systems (EDF, BDF, GDF,
BrainVision, BCI2000 and more), shows traces, scalp maps and spectra, edits
events, filters, averages evoked responses with artifact rejection, runs CSP
and ICA and exports results; a classifier workbench; speller-simulation tools;
and some twenty one-job tool programs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private libraries of the program folder resolve among themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/qexstudio-${PROJECT_VERSION}-Linux/usr/${QEX_INSTALL_PROGRAM_DIR}")
# FFTW is opened at run time (the program folder's link), so no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfftw3-double3")
set(CPACK_STRIP_FILES ON)
include(CPack)
