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

# quorva_test(NAME DIR [DEPS ...]): one GoogleTest program from every source of a test folder.
function(quorva_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QUORVA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
