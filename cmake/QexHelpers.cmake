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
  set_property(GLOBAL APPEND PROPERTY QEX_DELIVERABLES ${name})
endfunction()

function(qex_plugin name)
  cmake_parse_arguments(A "" "EXT" "SOURCES;LINKS" ${ARGN})
  _qex_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} MODULE ${srcs} ${QEX_VERSION_STAMP})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".${A_EXT}")
  # A plug-in that calls nothing of the C library directly still names it, as a shared object
  # of a Debian package must (Debian's compiler links with --as-needed).
  target_link_options(${name} PRIVATE -Wl,--no-as-needed)
  set_property(GLOBAL APPEND PROPERTY QEX_DELIVERABLES ${name})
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
  set_property(GLOBAL APPEND PROPERTY QEX_DELIVERABLES ${name})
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

# SCREENS runs the whole program once for each screen named "WIDTHxHEIGHT@SCALE" (an offscreen
# screen of that many pixels, Qt scaling by SCALE), rather than a run for each test: Qt reads the
# screen and the scale once, when the program starts.
function(qex_tests name)
  cmake_parse_arguments(A "" "" "LINKS;SOURCES;SCREENS" ${ARGN})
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
  # Parameterised cases are named by their generators' names alone: the printed parameter that
  # would follow them is the bytes of a struct for most cases, and changes with every build.
  if(A_SCREENS)
    foreach(screen ${A_SCREENS})
      if(NOT screen MATCHES "^([0-9]+)x([0-9]+)@([0-9.]+)$")
        message(FATAL_ERROR "qex_tests: screen ${screen} is not WIDTHxHEIGHT@SCALE")
      endif()
      set(config "${CMAKE_CURRENT_BINARY_DIR}/${exe}_${CMAKE_MATCH_1}x${CMAKE_MATCH_2}.json")
      file(WRITE "${config}" "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": ${CMAKE_MATCH_1}, \"height\": ${CMAKE_MATCH_2}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
      string(REPLACE "." "_" tag "${screen}")
      string(REPLACE "@" "_at_" tag "${tag}")
      add_test(NAME ${name}_${tag} COMMAND ${exe})
      set_tests_properties(${name}_${tag} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${config};QT_SCALE_FACTOR=${CMAKE_MATCH_3};QEX_TEST_SCREEN=${screen};QEX_NONINTERACTIVE=1;ASAN_OPTIONS=detect_leaks=1"
        LABELS ${name} TIMEOUT 1500)
    endforeach()
    return()
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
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
  # The benchmarks run from the optimised tree (make bench). The sanitizer tree of make test names
  # them, so that scripts/check-includes.sh finds their units in its compile_commands.json, but
  # builds them only when asked by name (cmake --build build --target NAME).
  if(QEX_SANITIZE)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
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

# Precompiled headers for the clang build (make test): Qt's widget headers, the standard headers
# they pull in and GoogleTest are parsed once a build rather than once a unit. The gcc build (make
# bench) compiles every unit on its own, so an include a unit forgets still shows there.
# Each header is precompiled from a system header itself, never from a file of the build folder,
# and named to the compiler by a path relative to the build folder: the precompiled header then
# names no checkout, so the compiler cache serves it and every unit using it to any other
# checkout (a fresh clone, CI).
option(QEX_PCH "Precompile Qt's widget headers and GoogleTest in clang builds" ON)
# Unity builds for the sanitizer build of make test: the units of a shared library, a plug-in, a
# platform layer and a test program are compiled a few at a time in one unit
# (QEX_UNITY_BATCH), so the headers and the inline code they share are parsed, instrumented
# and emitted once a batch rather than once a unit. The optimised gcc build keeps one
# object a unit (its code, and so make bench's figures, unchanged), and scripts/check-includes.sh
# still compiles every unit on its own includes. _qex_unity_batches writes the batches.
if(QEX_SANITIZE)
  set(_qex_unity_default ON)
else()
  set(_qex_unity_default OFF)
endif()
option(QEX_UNITY "Compile the units of libraries and test programs in batches (unity builds)" ${_qex_unity_default})
set(QEX_UNITY_BATCH 8 CACHE STRING "Units in one batch of a unity build")

# Whether a target gets LIB's usage requirements (its definitions, flags and include folders):
# it links LIB itself, or a library of ours passes LIB on to it.
function(_qex_links target lib out)
  set(seen ${ARGN})
  if(seen)
    set(props INTERFACE_LINK_LIBRARIES)
  else()
    set(props LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
  endif()
  set(result OFF)
  foreach(prop ${props})
    get_target_property(libs ${target} ${prop})
    if(NOT libs)
      continue()
    endif()
    foreach(l ${libs})
      if(l STREQUAL lib)
        set(result ON)
      elseif(TARGET ${l} AND NOT l IN_LIST seen AND NOT l MATCHES "::")
        list(APPEND seen ${l})
        _qex_links(${l} ${lib} sub ${seen} ${target})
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

# The batches of the unity builds, written here rather than by CMake's UNITY_BUILD: a batch
# includes its units by their path from the checkout ("src/psdkit/spectrumwin.cpp") or from the
# build folder, found through -iquote, which the compiler cache names relative to the build folder.
# A batched unit's file name in its object (UndefinedBehaviorSanitizer's place of a fault, a
# warning the cache replays) is then "../src/...", the same in every clone that shares the cache,
# where CMake's batches name each unit by the full path of the clone that compiled it first.
# A unit keeps an object of its own when cmake/unity-own-units.txt names it (its file-local names
# clash with another unit's of the same target), when it has compile options of its own, is
# generated while building, or belongs to two targets of one folder (a source property is the
# folder's, so marking it as included would take it from the other target too).
function(_qex_unity_batches targets)
  file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/unity-own-units.txt" own REGEX "^[^#]")
  list(TRANSFORM own PREPEND "${PROJECT_SOURCE_DIR}/")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/cmake/unity-own-units.txt")
  set(seen "")
  set(shared "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    if(NOT srcs)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(TRANSFORM srcs PREPEND "${dir}/" REGEX "^[^/]")
    list(REMOVE_DUPLICATES srcs)
    set(units_of_${t} ${srcs})
    foreach(src ${srcs})
      if("${dir}|${src}" IN_LIST seen)
        list(APPEND shared "${dir}|${src}")
      else()
        list(APPEND seen "${dir}|${src}")
      endif()
    endforeach()
  endforeach()

  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      # A test program's units are batched too (most of a test unit's time is GoogleTest's and
      # Qt's inline code, emitted once a batch then).
      _qex_links(${t} GTest::gtest gtest)
      if(NOT gtest)
        continue()
      endif()
    elseif(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      # A static layer keeps one object a unit: a program takes from it only the units it
      # needs, and a batch would bring the others' symbols along into every plug-in and
      # program that links the layer (AddressSanitizer then reports them as defined twice).
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    set(units "")
    foreach(src ${units_of_${t}})
      if(src IN_LIST own OR "${dir}|${src}" IN_LIST shared)
        continue()
      endif()
      get_property(generated SOURCE ${src} TARGET_DIRECTORY ${t} PROPERTY GENERATED)
      get_property(header SOURCE ${src} TARGET_DIRECTORY ${t} PROPERTY HEADER_FILE_ONLY)
      if(generated OR header)
        continue()
      endif()
      set(local "")
      foreach(prop COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_property(value SOURCE ${src} TARGET_DIRECTORY ${t} PROPERTY ${prop})
        string(APPEND local "${value}")
      endforeach()
      if(local STREQUAL "")
        list(APPEND units ${src})
      endif()
    endforeach()

    set(batch_dir "${PROJECT_BINARY_DIR}/unity/${t}")
    set(batches "")
    list(LENGTH units left)
    while(left GREATER 1)
      list(LENGTH batches n)
      set(batch "${batch_dir}/batch_${n}.cpp")
      set(text "// A batch of the unity build of ${t}, written by cmake/QexHelpers.cmake.\n")
      set(chunk "")
      foreach(i RANGE 1 ${QEX_UNITY_BATCH})
        if(NOT units)
          break()
        endif()
        list(POP_FRONT units src)
        list(APPEND chunk ${src})
      endforeach()
      foreach(src ${chunk})
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${src}" NORMALIZE in_build)
        if(in_build)
          file(RELATIVE_PATH rel "${PROJECT_BINARY_DIR}" "${src}")
        else()
          file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
        endif()
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      set(old "")
      if(EXISTS "${batch}")
        file(READ "${batch}" old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE "${batch}" "${text}")
      endif()
      set_property(SOURCE ${chunk} TARGET_DIRECTORY ${t} PROPERTY HEADER_FILE_ONLY ON)
      set_property(SOURCE "${batch}" TARGET_DIRECTORY ${t} PROPERTY COMPILE_OPTIONS
                   "-iquote${PROJECT_SOURCE_DIR}" "-iquote${PROJECT_BINARY_DIR}")
      target_sources(${t} PRIVATE "${batch}")
      list(APPEND batches "${batch}")
      list(LENGTH units left)
    endwhile()
    # Batches of an earlier configuration that this one no longer writes.
    file(GLOB stale "${batch_dir}/batch_*.cpp")
    foreach(f ${stale})
      if(NOT f IN_LIST batches)
        file(REMOVE "${f}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Called once every target exists.
# The units of the test programs (those that link GoogleTest) are compiled without optimisation in
# the sanitizer build: they are compiled far more often than they run, and half of a test unit's
# time went on optimising GoogleTest's expansions; the libraries under test keep theirs.
# Two precompiled headers: Qt's widgets for the libraries and programs, and Qt's widgets with
# GoogleTest, unoptimised, for the tests. They are made with the flags every unit gets and only the
# definitions every unit that uses them has too (a unit may define more, never fewer).
function(qex_finish_targets)
  _qex_targets_below("${PROJECT_SOURCE_DIR}" targets)
  # What make run needs and nothing more: every deliverable of the program folder and the
  # program that writes the sample recording; no test program, fuzz target or benchmark.
  get_property(deliverables GLOBAL PROPERTY QEX_DELIVERABLES)
  add_custom_target(programs)
  add_dependencies(programs ${deliverables})
  if(TARGET make_sample_recording)
    add_dependencies(programs make_sample_recording)
  endif()
  set(test_opt "")
  if(QEX_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(test_opt -O0)
    foreach(t ${targets})
      _qex_links(${t} GTest::gtest gtest)
      if(gtest)
        target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0>)
      endif()
    endforeach()
  endif()
  if(QEX_UNITY)
    _qex_unity_batches("${targets}")
  endif()
  if(NOT QEX_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" cfg)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${cfg}}")
  get_directory_property(opts DIRECTORY "${PROJECT_SOURCE_DIR}" COMPILE_OPTIONS)
  get_directory_property(defs DIRECTORY "${PROJECT_SOURCE_DIR}" COMPILE_DEFINITIONS)
  list(TRANSFORM defs PREPEND -D)
  set(qt_defs -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB)
  set(qt_dirs "")
  foreach(m Core Gui Widgets)
    get_target_property(d Qt6::${m} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND qt_dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES qt_dirs)
  list(TRANSFORM qt_dirs PREPEND -isystem)
  find_file(QEX_QTWIDGETS_HEADER QtWidgets PATHS ${Qt6Widgets_INCLUDE_DIRS} PATH_SUFFIXES QtWidgets
            NO_DEFAULT_PATH REQUIRED)
  find_path(QEX_GTEST_INCLUDE gtest/gtest.h REQUIRED)
  set(cxx ${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER} ${flags} ${opts} ${defs} ${qt_defs}
      ${qt_dirs} -fPIC -std=c++${CMAKE_CXX_STANDARD} "SHELL:-Xclang -fno-pch-timestamp"
      -fpch-instantiate-templates)
  list(TRANSFORM cxx REPLACE "^SHELL:-Xclang (.*)" "-Xclang;\\1")
  set(widgets pch/widgets.pch)
  set(tests pch/widgets-gtest.pch)
  add_custom_command(OUTPUT ${widgets}
    COMMAND ${cxx} -x c++-header ${QEX_QTWIDGETS_HEADER} -o ${widgets}
    DEPENDS ${QEX_QTWIDGETS_HEADER} WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" COMMAND_EXPAND_LISTS
    COMMENT "Precompiling Qt's widget headers" VERBATIM)
  add_custom_command(OUTPUT ${tests}
    COMMAND ${cxx} ${test_opt} -DGTEST_HAS_PTHREAD=1 -include ${QEX_QTWIDGETS_HEADER}
            -x c++-header ${QEX_GTEST_INCLUDE}/gtest/gtest.h -o ${tests}
    DEPENDS ${QEX_QTWIDGETS_HEADER} WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" COMMAND_EXPAND_LISTS
    COMMENT "Precompiling Qt's widget headers with GoogleTest" VERBATIM)
  add_custom_target(qex_pch_widgets DEPENDS ${widgets})
  add_custom_target(qex_pch_tests DEPENDS ${tests})

  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    if(NOT srcs)
      continue()
    endif()
    _qex_links(${t} Qt6::Widgets qt)
    if(NOT qt)
      continue()
    endif()
    _qex_links(${t} GTest::gtest gtest)
    if(gtest)
      set(pch ${tests})
      add_dependencies(${t} qex_pch_tests)
    else()
      set(pch ${widgets})
      add_dependencies(${t} qex_pch_widgets)
    endif()
    # A unit's own dependency list does not name the precompiled header: a header rebuilt after
    # a Qt update must rebuild its units too.
    get_target_property(dir ${t} SOURCE_DIR)
    list(TRANSFORM srcs PREPEND "${dir}/" REGEX "^[^/]")
    set_property(SOURCE ${srcs} TARGET_DIRECTORY ${t} APPEND PROPERTY OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/${pch}")
    target_compile_options(${t} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -include-pch -Xclang ${pch}>")
  endforeach()
endfunction()

# The programs' own descriptions (data/programs.txt) as C++ initialisers for their --help, and the
# build's identity (version, commit), written again at every build but touched only on a change.
function(qex_program_table)
  file(STRINGS "${PROJECT_SOURCE_DIR}/data/programs.txt" lines REGEX "^[^#]")
  set(inc "")
  foreach(line ${lines})
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 2 summary)
    list(GET fields 3 args)
    string(REPLACE "\"" "\\\"" summary "${summary}")
    string(APPEND inc "    {\"${name}\", \"${summary}\", \"${args}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/qex_programs.inc" CONTENT "${inc}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/programs.txt")
  add_custom_target(qex_build_info
    COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR} -DOUT=${CMAKE_BINARY_DIR}/generated/qex_build_info.cpp
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/build_info.cmake
    BYPRODUCTS ${CMAKE_BINARY_DIR}/generated/qex_build_info.cpp
    COMMENT "" VERBATIM)
endfunction()
