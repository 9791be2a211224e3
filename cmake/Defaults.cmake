# Project-wide compile settings and the helpers that every library, test and fuzz target uses.

set(BM_SOURCE_ROOT "${PROJECT_SOURCE_DIR}")

set(BM_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND BM_WARNINGS -Wshadow=local)
  # g++ 12 at -O2/-O3 reports overlapping copies inside std::string's own operator+ (GCC bug
  # 105329), a false alarm that would otherwise fail every optimised build.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND BM_WARNINGS -Wno-restrict)
  endif()
endif()

# Source files by their paths in the repository ("platform/base/panic.cpp"), in panic reports and
# wherever else a build would keep the folder it was built in: optimised builds, the package's
# among them, hold no path of the build machine, not even in their debug data (Debug builds keep
# theirs for the debugger).
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")

# Hardened as Debian builds are, every build but the fuzz targets' (which libFuzzer instruments
# itself): stack protector, stack clash protection, fortified C library calls (where the optimiser
# runs, which they need), full RELRO with every symbol bound at start, position-independent
# executables.
if(NOT BM_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

if(BM_SANITIZE)
  # Every fault stops the program, but the vptr check may be suppressed (scripts/ubsan.supp):
  # suppressions apply only to faults the program could recover from.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -fsanitize-recover=vptr)
  add_link_options(-fsanitize=address,undefined)
endif()
if(BM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# bm_defaults(<target>): include root, warnings, and the source root (where tests find their data).
function(bm_defaults target)
  target_include_directories(${target} PUBLIC ${BM_SOURCE_ROOT})
  target_compile_options(${target} PRIVATE ${BM_WARNINGS})
  target_compile_definitions(${target} PRIVATE BM_SOURCE_ROOT="${BM_SOURCE_ROOT}/")
endfunction()

# bm_without_sanitizers(<target>): drops the sanitizer options that the directory gave the target,
# for code that runs inside processes without the sanitizers' runtime.
function(bm_without_sanitizers target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()

# bm_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(bm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  bm_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# What every test with real windows runs with: no session bus. A program on a bus would hand over
# to another copy there (another test's, or the user's own program); the tests that are about that
# make a private bus of their own.
set(BM_GUI_TEST_ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-session-bus")
# The CTest properties of tests with real windows whose program has a main of its own.
set(BM_GUI_TEST_PROPERTIES LABELS gui TIMEOUT 300 ENVIRONMENT ${BM_GUI_TEST_ENVIRONMENT})

# bm_test(<name> SOURCES ... [DEPS ...] [GUI]): a GoogleTest program registered with CTest.
# GUI tests open real windows; the test command runs CTest under Xvfb. Their main runs them in a
# scratch folder that goes when the engine's helpers have ended (gtk/tests/scratch_folder.h).
function(bm_test name)
  if(NOT BM_BUILD_TESTS OR BM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  bm_defaults(${name})
  set(test_main GTest::gtest_main)
  if(ARG_GUI)
    set(test_main framework_gtk_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock ${test_main})
  target_compile_definitions(${name} PRIVATE BM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties LABELS unit TIMEOUT 120)
  if(ARG_GUI)
    set(properties ${BM_GUI_TEST_PROPERTIES})
  endif()
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})  # the later value holds
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# bm_fuzz_target(<name> SOURCES ... [DEPS ...]): a libFuzzer program, built only with BM_FUZZ.
function(bm_fuzz_target name)
  if(NOT BM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  bm_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# bm_benchmark(<name> SOURCES ... [DEPS ...]): a Google Benchmark program.
function(bm_benchmark name)
  if(NOT BM_BUILD_BENCHMARKS OR BM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  bm_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# bm_embed_scripts(<target> INCLUDE <path> SCRIPTS <file.js> ...): page scripts kept beside the
# target in js/ become string constants at build time (see embed_scripts.cmake). The target
# includes the generated file as "<path>", a path below its own source folder.
function(bm_embed_scripts target)
  cmake_parse_arguments(ARG "" "INCLUDE" "SCRIPTS" ${ARGN})
  set(script_dir ${CMAKE_CURRENT_SOURCE_DIR}/js)
  set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(output ${generated_dir}/${ARG_INCLUDE})
  file(RELATIVE_PATH label ${BM_SOURCE_ROOT} ${script_dir})
  list(TRANSFORM ARG_SCRIPTS PREPEND ${script_dir}/ OUTPUT_VARIABLE script_files)
  string(JOIN "," script_list ${ARG_SCRIPTS})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DSCRIPT_DIR=${script_dir}
            -DSOURCE_LABEL=${label} -DSCRIPTS=${script_list}
            -P ${BM_SOURCE_ROOT}/cmake/embed_scripts.cmake
    DEPENDS ${script_files} ${BM_SOURCE_ROOT}/cmake/embed_scripts.cmake
    COMMENT "Embedding the page scripts of ${target}")
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${generated_dir})
endfunction()
