# pos_layer(name dir deps...): a static library of every .cpp in dir (headers sit beside).
# A layer without sources yet is an INTERFACE library that only forwards its dependencies.
function(pos_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC pos_flags ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE pos_flags ${ARGN})
  endif()
endfunction()

# pos_tests(name dir deps...): one GoogleTest executable per layer, discovered when run.
# A layer whose tests need their own main() (a QApplication) names OWN_MAIN first.
function(pos_tests name dir)
  set(main GTest::gtest_main)
  if(ARGV2 STREQUAL "OWN_MAIN")
    set(main "")
    list(POP_FRONT ARGN)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # Tests build unoptimised with line tables only: half the compile time, and the code they
  # check keeps its own flags.
  target_compile_options(${name} PRIVATE -O0 -g1)
  target_link_libraries(${name} PRIVATE ${ARGN} pos_test_support GTest::gmock GTest::gtest ${main})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${name})
endfunction()
