# torvane_add_test(<name> SOURCES <files...> LIBS <targets...>)
#   One GoogleTest executable, registered with CTest under its own name.
function(torvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TORVANE_GAME_DIR=${GAME_DIR}" TIMEOUT 600)
endfunction()

# torvane_add_tests_in(<dir> LIBS <targets...>)
#   Every <dir>/test_*.cpp becomes its own test executable.
function(torvane_add_tests_in dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    torvane_add_test(${folder}_${stem} SOURCES ${src} LIBS ${T_LIBS})
  endforeach()
endfunction()

# torvane_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
#   A Google Benchmark executable; CTest runs it briefly (label "bench") so it keeps working.
function(torvane_add_benchmark name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench ENVIRONMENT "TORVANE_GAME_DIR=${GAME_DIR}" TIMEOUT 900)
endfunction()

# torvane_control_module(<target> <output-name> SOURCES ... LIBS ...)
#   An in-process control module: exports only its four server entry points.
function(torvane_control_module target outname)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${outname}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# torvane_fuzz_target(<name> SOURCES <harness files...> LIBS <targets...> [CORPUS <folder>])
#   A fuzz target: the harness (LLVMFuzzerTestOneInput) with the file-reading driver of
#   tests/fuzz, built as fuzz/fuzz_<name>. Its kept corpus (tests/fuzz/corpus/<name> unless
#   CORPUS names another folder) is replayed by the CTest test fuzz_<name>_corpus (label
#   "fuzz"); tools/fuzz.sh fuzzes every target with AFL++.
function(torvane_fuzz_target name)
  cmake_parse_arguments(T "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_CORPUS)
    set(T_CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _torvane_write_fuzz_list)
  endif()
  add_executable(fuzz_${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_main.cpp)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE ${T_LIBS} Threads::Threads)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets fuzz_${name})
  add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} ${T_CORPUS})
  set_tests_properties(fuzz_${name}_corpus PROPERTIES LABELS fuzz ENVIRONMENT "TORVANE_GAME_DIR=${GAME_DIR}" TIMEOUT 600)
  set_property(GLOBAL APPEND PROPERTY TORVANE_FUZZ_LIST "${name} ${T_CORPUS}")
endfunction()

# Writes fuzz/targets.txt: one "<name> <corpus folder>" line per fuzz target.
function(_torvane_write_fuzz_list)
  get_property(list GLOBAL PROPERTY TORVANE_FUZZ_LIST)
  list(JOIN list "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
endfunction()
