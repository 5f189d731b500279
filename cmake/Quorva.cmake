# Precompiled headers, for clang. Every test program and fuzz target reads
# GoogleTest (or libFuzzer's entry), much of the standard library and the
# engine's widest headers; compiled once per kind of program (a holder target
# with that kind's flags, quorva_pch_holder) and reused by each of its
# programs (REUSE_FROM), clang reads them in a fraction of the time. gcc's
# precompiled header of the same headers is some 190 MB and loads no faster
# than the headers parse at -O1, so gcc builds go without. Only headers that
# depend on no program's own definitions belong here, and no Qt header.
set(QUORVA_PCH_HEADERS
  <algorithm> <cstdlib> <cstring> <filesystem> <fstream> <functional> <map>
  <memory> <set> <sstream> <string> <vector>
  [["platform/rtl/Classes.h"]] [["platform/rtl/SysUtils.h"]]
  [["platform/gfx/Graphics.h"]] [["platform/ui/Forms.h"]]
  [["richtext/view/DocView.h"]] [["richtext/edit/DVTable.h"]])

# quorva_pch_holder(NAME FRAMEWORK_HEADER [LIBS ...]): an object library that
# only compiles the precompiled header of one kind of program. LIBS give it
# the usage requirements (definitions, include folders) that every program of
# the kind shares; a program may add definitions and folders of its own.
function(quorva_pch_holder name header)
  if(NOT QUORVA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR TARGET ${name})
    return()
  endif()
  set(_anchor ${CMAKE_BINARY_DIR}/quorva_pch_anchor.cpp)
  if(NOT EXISTS ${_anchor})
    file(WRITE ${_anchor} "// compiles only the precompiled header\n")
  endif()
  add_library(${name} OBJECT ${_anchor})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
  # ccache caches compiles that use it with pch_defines,time_macros in its
  # sloppiness (.ci/run sets it).
  target_precompile_headers(${name} PRIVATE ${header} ${QUORVA_PCH_HEADERS})
endfunction()

# quorva_use_pch(TARGET HOLDER): TARGET compiles with HOLDER's precompiled header.
function(quorva_use_pch target holder)
  if(NOT QUORVA_PCH OR NOT TARGET ${holder})
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# quorva_test_compile_options(TARGET): a test program's optimization and debug
# information (see quorva_test).
function(quorva_test_compile_options target)
  set(_rel ${QUORVA_TEST_OPTIMIZE})
  if(QUORVA_TEST_DEBUG_INFO)
    list(APPEND _rel -g1)
  endif()
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:${_rel}>" "$<$<CONFIG:Debug>:-O0>")
endfunction()

# A folder without sources yet still gives a (empty) library, so that the tree
# configures while its units are being written.
function(quorva_add_static name)
  set(_src ${ARGN})
  if(NOT _src)
    set(_src ${CMAKE_BINARY_DIR}/quorva_empty.cpp)
    if(NOT EXISTS ${_src})
      file(WRITE ${_src} "// no units yet\n")
    endif()
  endif()
  add_library(${name} STATIC ${_src})
endfunction()

# quorva_library(NAME DIR [DEPS ...]): one static library from every source of a folder.
# Sources are globbed so that adding a unit to a folder needs no edit here.
function(quorva_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  quorva_add_static(${name} ${_src})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# quorva_test(NAME DIR [SHARDS N] [ALONE FILTER...] [DEPS ...]): one
# GoogleTest program from every source of a test folder. CTest runs the
# program whole, in one process (or in N processes, each a GoogleTest shard of
# its tests): starting the toolkit and the sanitizers' runtime once per test
# case would cost more than the tests. Each ALONE filter (a GoogleTest filter:
# a suite "Suite.*" or one test) runs as a CTest entry of its own, NAME.FILTER,
# and the shards run the rest: a test that takes long under the sanitizers
# then holds no shard past its time limit on a busy machine. The log of a
# failing entry names each failing test.
function(quorva_test name dir)
  cmake_parse_arguments(Q "" "SHARDS" "ALONE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  # quorva_pinned_fonts (tests/support): the program draws with the tests'
  # fonts also when started by hand.
  target_link_libraries(${name} PRIVATE ${Q_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main quorva_pinned_fonts)
  target_compile_definitions(${name} PRIVATE QUORVA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  # Tests compile in half the time with less optimization, and a failed check
  # names its own file and line: light optimization and line tables in the
  # optimized build (QUORVA_TEST_DEBUG_INFO), none under the sanitizers (whose
  # libraries keep theirs).
  quorva_test_compile_options(${name})
  quorva_use_pch(${name} quorva_test_pch)
  if(NOT Q_SHARDS)
    set(Q_SHARDS 1)
  endif()
  # A first run has no record of the tests' times: CTest starts the entries
  # of most COST first, and the size of a program's sources is a fair guess
  # at its time, so that the longest do not start last and leave a core idle.
  # The entries run alone are the longest of all: they start before them.
  set(_bytes 0)
  foreach(f ${_src})
    file(SIZE ${f} _size)
    math(EXPR _bytes "${_bytes} + ${_size}")
  endforeach()
  math(EXPR _cost "${_bytes} / (1024 * ${Q_SHARDS}) + 1")
  math(EXPR _alone_cost "${_bytes} / 1024 + 1")
  # At a lower priority than the desktop tests (tests/desktop), which run
  # beside them and wait on a display: what time the desktop tests leave
  # goes to these, and they never hold a desktop test's window back.
  set(_command nice -n 10 $<TARGET_FILE:${name}> --gtest_color=no)
  set(_rest "")
  foreach(_filter ${Q_ALONE})
    string(REPLACE "*" "" _entry "${_filter}")
    string(REGEX REPLACE "\\.$" "" _entry "${_entry}")
    add_test(NAME ${name}.${_entry} COMMAND ${_command} --gtest_filter=${_filter})
    set_tests_properties(${name}.${_entry} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" COST ${_alone_cost})
    if(_rest STREQUAL "")
      set(_rest "-${_filter}")
    else()
      set(_rest "${_rest}:${_filter}")
    endif()
  endforeach()
  set(_filter_rest "")
  if(NOT _rest STREQUAL "")
    set(_filter_rest --gtest_filter=${_rest})
  endif()
  math(EXPR _last "${Q_SHARDS} - 1")
  foreach(i RANGE ${_last})
    set(_test ${name})
    if(Q_SHARDS GREATER 1)
      set(_test ${name}.${i})
    endif()
    add_test(NAME ${_test} COMMAND ${_command} ${_filter_rest})
    set_tests_properties(${_test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${Q_SHARDS};GTEST_SHARD_INDEX=${i}"
      COST ${_cost})
  endforeach()
endfunction()

# quorva_program(PREFIX PROGRAM WINDOWS unit... [EXCLUDE unit...] [CORE_LIBS lib...]
#                [WINDOW_SOURCES file...])
# A program's folder: its domain units (plain C++ over platform/rtl, tested
# directly) become PREFIX_core, its window units PREFIX_windows over
# platform/ui, and PROGRAM.cpp the program. Units under EXCLUDE belong to a
# library of their own.
function(quorva_program prefix program)
  cmake_parse_arguments(Q "" "" "WINDOWS;EXCLUDE;CORE_LIBS;WINDOW_SOURCES" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB _core CONFIGURE_DEPENDS ${_dir}/*.cpp)
  set(_windows)
  foreach(u ${Q_WINDOWS} ${Q_EXCLUDE} ${program})
    list(REMOVE_ITEM _core ${_dir}/${u}.cpp)
  endforeach()
  foreach(u ${Q_WINDOWS})
    if(EXISTS ${_dir}/${u}.cpp)
      list(APPEND _windows ${_dir}/${u}.cpp)
    endif()
  endforeach()
  quorva_add_static(${prefix}_core ${_core})
  target_link_libraries(${prefix}_core PUBLIC platform_rtl ${Q_CORE_LIBS})
  if(NOT EXISTS ${_dir}/${program}.cpp)
    return()
  endif()
  quorva_add_static(${prefix}_windows ${_windows} ${Q_WINDOW_SOURCES})
  target_link_libraries(${prefix}_windows PUBLIC ${prefix}_core platform_ui)
  add_executable(${program} ${_dir}/${program}.cpp)
  target_link_libraries(${program} PRIVATE ${prefix}_windows)
endfunction()

# quorva_no_unity(file...): sources (relative to the calling folder) that
# keep their own translation unit in a unity build, because a file-local name
# of theirs is also a file-local name of another source of the same target.
function(quorva_no_unity)
  foreach(f ${ARGN})
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
