# Shared compile options and the helpers every directory uses to declare its
# tests and benchmarks, so the rules live in one place.

add_library(zembo_options INTERFACE)
target_compile_options(zembo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(ZEMBO_WERROR)
  target_compile_options(zembo_options INTERFACE -Werror)
  # libstdc++ 12 calls its own deprecated std::get_temporary_buffer inside
  # std::stable_sort, and clang 19 reports that at our call sites. GCC builds
  # still fail on deprecations of our own.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 19)
    target_compile_options(zembo_options INTERFACE -Wno-error=deprecated-declarations)
  endif()
endif()
if(ZEMBO_FUZZ)
  # Coverage feedback must come from the library under test, not only the harness.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(ZEMBO_SANITIZE)
  set(ZEMBO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ZEMBO_SANITIZER_FLAGS})
  add_link_options(${ZEMBO_SANITIZER_FLAGS})
endif()

include(GoogleTest)

# zembo_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [PROPERTIES ...])
# One executable per test group; every test case becomes a CTest test.
# Tests labelled "display" need an X server; the test script provides one.
function(zembo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zembo_options GTest::gtest GTest::gmock GTest::gtest_main)
  set(props "")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  # Tests on the one virtual display look at its windows and its focus, so
  # they take turns; the headless tests still run beside them. A GLib
  # critical in them (GTK, WebKit, a program they start) stops the process
  # that printed it, so none goes unseen.
  if("display" IN_LIST ARG_LABELS)
    list(APPEND props RESOURCE_LOCK virtual_display ENVIRONMENT G_DEBUG=fatal-criticals)
  endif()
  if(ARG_PROPERTIES)
    list(APPEND props ${ARG_PROPERTIES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# zembo_add_benchmark(<name> SOURCES ... [LIBS ...]) -- built, never run by the tests.
function(zembo_add_benchmark name)
  if(NOT ZEMBO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zembo_options benchmark::benchmark)
endfunction()

# zembo_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <seed folder> [MAX_LEN <bytes>])
# libFuzzer targets, built only with ZEMBO_FUZZ=ON and clang. Each is listed
# in <build>/fuzzers.txt with its seed corpus, so scripts/fuzz.sh finds every
# target without a list of its own.
function(zembo_add_fuzzer name)
  if(NOT ZEMBO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    message(FATAL_ERROR "zembo_add_fuzzer(${name}): CORPUS is required")
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 8192)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zembo_options)
  set_property(GLOBAL APPEND PROPERTY ZEMBO_FUZZERS
    "${name} $<TARGET_FILE:${name}> ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS} ${ARG_MAX_LEN}")
  set_property(GLOBAL APPEND PROPERTY ZEMBO_FUZZER_TARGETS ${name})
endfunction()

# Writes the list of fuzz targets and a `fuzzers` target that builds them all.
function(zembo_write_fuzzer_list)
  if(NOT ZEMBO_FUZZ)
    return()
  endif()
  get_property(lines GLOBAL PROPERTY ZEMBO_FUZZERS)
  get_property(targets GLOBAL PROPERTY ZEMBO_FUZZER_TARGETS)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${text}\n")
  add_custom_target(fuzzers DEPENDS ${targets})
endfunction()

# Adds every directory below the calling one that has a CMakeLists.txt, so a
# new module never edits a shared build file.
function(zembo_add_module_directories)
  file(GLOB module_dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT module_dirs)
  foreach(dir ${module_dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
