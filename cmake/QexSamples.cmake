# The synthetic format driver of the tests and benchmarks, and the small program that writes the
# bundled sample recording that make run opens: defined in every build folder, with or without the
# tests, so that the optimised tree of make run has its sample too.
add_library(qex_synthetic_recording STATIC "${PROJECT_SOURCE_DIR}/tests/support/synthetic_recording.cpp")
target_include_directories(qex_synthetic_recording PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(qex_synthetic_recording PUBLIC TraceCore)

add_executable(make_sample_recording "${PROJECT_SOURCE_DIR}/tests/studio/plugins/make_sample_recording.cpp")
target_include_directories(make_sample_recording PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(make_sample_recording PRIVATE QexFormat TraceCore qex_synthetic_recording)
set_target_properties(make_sample_recording PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests" INSTALL_RPATH "${QEX_BIN_DIR}")
# (The ComponentSplitter tests start it from there.)
