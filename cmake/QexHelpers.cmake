# Small helpers so that a deliverable, a test folder or a benchmark is a few lines.
#
#   qex_library(NAME [SOURCES ...] [LINKS ...])      shared library in the program folder
#   qex_plugin(NAME EXT qxd|qxv|vxc [SOURCES ...] [LINKS ...])
#   qex_program(NAME [SOURCES ...] [LINKS ...])
#   qex_object_layer(NAME [SOURCES ...] [LINKS ...])  one of our own platform layers
#   qex_static_layer(NAME [SOURCES ...] [LINKS ...])  a plug-in's layer, its needs passed on
#   qex_tests(NAME LINKS ...)      every *_test.cpp of tests/NAME in one GoogleTest program
#   qex_bench(NAME SOURCES ... LINKS ...)
#   qex_fuzz(NAME SOURCES ... LINKS ...)
#
# Without SOURCES the sources are every .cpp of the current folder and its sub-folders.

# Every deliverable carries its file version as a marker text.
if(NOT DEFINED QEX_BUILD_NUMBER)
  set(QEX_BUILD_NUMBER 0)
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/version_stamp.cpp.in" "${CMAKE_BINARY_DIR}/qex_version_stamp.cpp" @ONLY)
set(QEX_VERSION_STAMP "${CMAKE_BINARY_DIR}/qex_version_stamp.cpp")

function(_qex_sources out)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  if(A_SOURCES)
    set(${out} ${A_SOURCES} PARENT_SCOPE)
  else()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    set(${out} ${found} PARENT_SCOPE)
  endif()
endfunction()

function(qex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  _qex_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} SHARED ${srcs} ${QEX_VERSION_STAMP})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES PREFIX "lib")
endfunction()

function(qex_plugin name)
  cmake_parse_arguments(A "" "EXT" "SOURCES;LINKS" ${ARGN})
  _qex_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} MODULE ${srcs} ${QEX_VERSION_STAMP})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".${A_EXT}")
  # Format drivers are listed for the tests that open recordings of every format.
  if(A_EXT STREQUAL "qxd")
    set_property(GLOBAL APPEND PROPERTY QEX_FORMAT_DRIVERS ${name})
  endif()
endfunction()

function(qex_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  _qex_sources(srcs SOURCES ${A_SOURCES})
  add_executable(${name} ${srcs} ${QEX_VERSION_STAMP})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${A_LINKS})
endfunction()

function(_qex_layer name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  _qex_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_LINKS})
endfunction()

# A platform layer of ours is compiled into the deliverable that links it, so that
# its state (one random generator, one message sink) exists once per process.
function(qex_object_layer name)
  _qex_layer(${name} OBJECT ${ARGN})
endfunction()

# A layer of a plug-in that tests, benchmarks and fuzz targets link as well: a
# static library, so that the layers it needs come along to every consumer.
function(qex_static_layer name)
  _qex_layer(${name} STATIC ${ARGN})
endfunction()

function(qex_tests name)
  cmake_parse_arguments(A "" "" "LINKS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  set(exe test_${name})
  add_executable(${exe} ${srcs})
  target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${exe} PRIVATE qex_test_main ${A_LINKS})
  # Its folders come from support/test_paths.h at run time: no path of the checkout here.
  target_compile_definitions(${exe} PRIVATE QEX_TEST_NAME="${name}")
  # Tests stay out of the program folder: only deliverables live there.
  set_target_properties(${exe} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    INSTALL_RPATH "${QEX_BIN_DIR}")
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QEX_NONINTERACTIVE=1;ASAN_OPTIONS=detect_leaks=1"
               LABELS ${name})
endfunction()

function(qex_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${A_LINKS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench"
    INSTALL_RPATH "${QEX_BIN_DIR}")
endfunction()

function(qex_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz"
    INSTALL_RPATH "${QEX_BIN_DIR}")
  set_property(GLOBAL APPEND PROPERTY QEX_FUZZ_TARGETS ${name})
endfunction()

# tests/NAME as a sub-folder of tests/ without a CMakeLists of its own.
macro(qex_test_folder name)
  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
    file(GLOB_RECURSE _qex_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_test.cpp")
    if(_qex_srcs)
      qex_tests(${name} SOURCES ${_qex_srcs} ${ARGN})
    endif()
  endif()
endmacro()

# Precompiled headers for the clang build (make test): the standard and Qt widget headers that
# most units include are parsed once a target rather than once a unit. The gcc build (make bench)
# compiles every unit on its own, so an include a unit forgets still shows there.
# Off by default: a precompiled header names its build folder inside, so no unit compiled with it
# is found in the compiler cache by another checkout (a fresh clone, CI), which costs more than the
# header saves. -DQEX_PCH=ON for a single checkout's cold build.
option(QEX_PCH "Precompile the common standard and Qt headers in clang builds" OFF)
set(_qex_pch_std algorithm cmath cstdio cstring filesystem fstream functional list map memory sstream
    string vector)
set(_qex_pch_qt QApplication QCheckBox QComboBox QDialog QGridLayout QGroupBox QHBoxLayout QHeaderView
    QLabel QLineEdit QListWidget QMenu QPainter QPushButton QRadioButton QSpinBox QTreeWidget QVBoxLayout
    QWidget)

# Whether a target sees Qt's widget headers: it links Qt6::Widgets, directly or through a library.
function(_qex_uses_widgets target out)
  set(seen ${ARGN})
  set(result OFF)
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${prop})
    if(NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(lib STREQUAL "Qt6::Widgets" OR lib STREQUAL "Qt::Widgets")
        set(result ON)
      elseif(TARGET ${lib} AND NOT lib IN_LIST seen AND NOT lib MATCHES "::")
        list(APPEND seen ${lib})
        _qex_uses_widgets(${lib} sub ${seen})
        if(sub)
          set(result ON)
        endif()
      endif()
      if(result)
        break()
      endif()
    endforeach()
    if(result)
      break()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_qex_targets_below dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _qex_targets_below("${sub}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once every target exists: each target of three or more C++ units gets its own header
# (their compile definitions differ, so targets cannot share one).
function(qex_precompile_headers)
  if(NOT QEX_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  _qex_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(LENGTH srcs units)
    if(units LESS 3)
      continue()
    endif()
    set(headers ${_qex_pch_std})
    # Qt's widget headers where the target sees them.
    _qex_uses_widgets(${t} qt_pch)
    if(qt_pch)
      list(APPEND headers ${_qex_pch_qt})
    endif()
    if(t MATCHES "^test_")
      list(APPEND headers gtest/gtest.h)
    endif()
    set(entries "")
    foreach(h ${headers})
      list(APPEND entries "$<$<COMPILE_LANGUAGE:CXX>:<${h}>>")
    endforeach()
    target_precompile_headers(${t} PRIVATE ${entries})
    # A header cached by ccache must not carry the time stamps of a checkout it was made in.
    target_compile_options(${t} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endforeach()
endfunction()
