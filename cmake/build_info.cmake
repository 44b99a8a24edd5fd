# Writes the build's identity (the suite's version, the commit the tree was built from, the
# checkout's docs folder) into OUT, and touches it only when that changed, so that a build with
# nothing new compiles nothing. Run at every build: cmake -DSRC=... -DOUT=... -DVERSION=... -P
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SRC}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SRC}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND head)
    set(commit "${head}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SRC}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE dirty OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(dirty)
      set(commit "${commit} with changes")
    endif()
  endif()
endif()
set(text "// Generated at build time by cmake/build_info.cmake.\n")
string(APPEND text "namespace platform::build {\n")
string(APPEND text "extern const char kVersion[] = \"${VERSION}\";\n")
string(APPEND text "extern const char kCommit[] = \"${commit}\";\n")
string(APPEND text "extern const char kSourceDocs[] = \"${SRC}/docs\";\n")
string(APPEND text "}  // namespace platform::build\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUT}" "${text}")
endif()
