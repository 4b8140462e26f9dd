# Project-wide compiler settings and the helpers every folder uses.

# A compiler cache where the machine has one (scripts/install-deps installs
# it). Paths below the source folder are hashed relative to it and the build
# folder is left out, so a fresh clone, wherever it lies, reuses what an
# earlier build of the same sources with the same flags compiled.
option(QN_CCACHE "Compile through ccache when it is installed" ON)
find_program(QN_CCACHE_PROGRAM ccache)
if(QN_CCACHE AND QN_CCACHE_PROGRAM)
  set(qn_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
                  ${QN_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${qn_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${qn_launcher})
endif()

add_compile_options(-Wall -Wextra)
if(QN_WERROR)
  add_compile_options(-Werror)
endif()
if(QN_SANITIZE OR QN_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QN_FUZZ)
  # Everything carries the fuzzer's coverage counters; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# Link option of a plug-in that must resolve every symbol itself. Under
# clang's sanitizers the runtime lives in the host executable alone, and a
# plug-in leaves its calls into it for the loader.
set(QN_LINK_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QN_SANITIZE OR QN_FUZZ OR QN_TSAN))
  set(QN_LINK_NO_UNDEFINED "")
endif()

# qn_library(<name> <sources>... [LINK <libs>...])
# A static library of one subsystem or stand-in, its folder on the include path
# of everything that links it.
function(qn_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# qn_test(<name> <sources>... [LINK <libs>...] [TEST_PREFIX <prefix>])
# A GoogleTest executable whose tests CTest discovers one by one; with
# TEST_PREFIX their CTest names start with it (a second build of the same tests).
function(qn_test name)
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "LINK" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  set(prefix)
  if(ARG_TEST_PREFIX)
    set(prefix TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  gtest_discover_tests(${name} ${prefix} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# qn_bench(<name> <sources>... [LINK <libs>...])
function(qn_bench name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endfunction()

# qn_plugin(<name> <sources>... [LINK <libs>...] [EXPORTS <symbols>...])
# A deliverable shared library: hidden visibility, so that two plug-ins loaded
# into one host process never collide; only the entry points are exported.
# With EXPORTS, a version script keeps every other symbol local, those of the
# static libraries linked in among them.
function(qn_plugin name)
  cmake_parse_arguments(ARG "" "" "LINK;EXPORTS" ${ARGN})
  add_library(${name} SHARED ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()
  if(ARG_EXPORTS)
    list(JOIN ARG_EXPORTS "; " globals)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(WRITE ${map} "{ global: ${globals}; local: *; };\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${map})
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
  endif()
endfunction()

# qn_fuzz(<name> <sources>... [LINK <libs>...])
# A libFuzzer target with its seed corpus in fuzz/seeds/<name>. CTest runs it
# for QN_FUZZ_SECONDS over the seeds; what it finds new goes to the build tree,
# never into the seeds.
function(qn_fuzz name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(qn_fuzz_targets ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${QN_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
            ${corpus} ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()

# qn_front_end_case(<name> [SUCCEEDS] [SAYS <text>] [COPY <from> <to>] COMMAND <program> <args>...)
# A test of a front end's command line (cmake/FrontEndCase.cmake): by default it
# must refuse with one line on standard error and a failing exit code, never
# crash or hang; with SUCCEEDS it must succeed.
function(qn_front_end_case name)
  cmake_parse_arguments(ARG "SUCCEEDS" "SAYS" "COPY;COMMAND" ${ARGN})
  set(defines "")
  if(ARG_SUCCEEDS)
    list(APPEND defines -DSUCCEEDS=ON)
  endif()
  if(DEFINED ARG_SAYS)
    list(APPEND defines "-DSAYS=${ARG_SAYS}")
  endif()
  if(ARG_COPY)
    list(GET ARG_COPY 0 from)
    list(GET ARG_COPY 1 to)
    list(APPEND defines "-DCOPY_FROM=${from}" "-DCOPY_TO=${to}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${PROJECT_SOURCE_DIR}/cmake/FrontEndCase.cmake -- ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()
