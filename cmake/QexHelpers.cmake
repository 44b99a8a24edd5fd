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
  target_compile_definitions(${exe} PRIVATE
    QEX_SHARED_DATA_DIR="${QEX_SHARED_DATA_DIR}"
    QEX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QEX_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests/${name}"
    QEX_PROGRAM_DIR="${QEX_BIN_DIR}")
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
