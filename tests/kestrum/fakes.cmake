# Kestrum in the tests: the suite calls realft directly, and fake libraries drive the
# binding's failure paths. The binding keeps a library open once loaded, so each fake
# runs in its own process: one CTest test per fake, ORVALISX_KESTRUM pointing at it.
target_link_libraries(orvalisx_tests PRIVATE kestrum)

set(fake_kestrum_dir ${CMAKE_CURRENT_LIST_DIR}/fakes)
set(fake_kestrum_libraries status_40000 recorder split_recorder no_realft ls_func3_only)
function(add_fake_kestrum_library fake source)
  add_library(fake_kestrum_${fake} MODULE ${fake_kestrum_dir}/${source})
  target_include_directories(fake_kestrum_${fake} PRIVATE ${PROJECT_SOURCE_DIR}/kestrum/include)
  target_compile_definitions(fake_kestrum_${fake} PRIVATE KESTRUM_BUILDING)
  target_link_libraries(fake_kestrum_${fake} PRIVATE orvalisx_warnings)
  set_target_properties(fake_kestrum_${fake} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakes)
endfunction()
foreach(fake IN LISTS fake_kestrum_libraries)
  add_fake_kestrum_library(${fake} ${fake}.c)
endforeach()
# The same LS_FUNC3 out of evaluations: a fit that leaves its best point (status -5).
add_fake_kestrum_library(ls_func3_out_of_evaluations ls_func3_only.c)
target_compile_definitions(fake_kestrum_ls_func3_out_of_evaluations PRIVATE FAKE_OUT_OF_EVALUATIONS)

# The cases live outside the *_test.cpp glob: they only make sense against their fake.
add_executable(orvalisx_fake_kestrum_tests ${CMAKE_CURRENT_LIST_DIR}/fake_kestrum_cases.cpp)
target_include_directories(orvalisx_fake_kestrum_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvalisx_fake_kestrum_tests PRIVATE orvalisx GTest::gtest GTest::gtest_main
                                                          orvalisx_warnings ${CMAKE_DL_LIBS})
add_dependencies(orvalisx_fake_kestrum_tests kestrum)

# add_fake_kestrum_test(<case> <library path>): runs the tests FakeKestrum<case>.* with the
# binding pointed at the library; ORVALISX_TEST_REAL_KESTRUM names the real one.
function(add_fake_kestrum_test case library)
  add_test(NAME FakeKestrum${case}
           COMMAND orvalisx_fake_kestrum_tests --gtest_filter=FakeKestrum${case}.*)
  set_tests_properties(FakeKestrum${case} PROPERTIES ENVIRONMENT
    "ORVALISX_KESTRUM=${library};ORVALISX_TEST_REAL_KESTRUM=$<TARGET_FILE:kestrum>")
endfunction()
add_fake_kestrum_test(Status $<TARGET_FILE:fake_kestrum_status_40000>)
add_fake_kestrum_test(Recorder $<TARGET_FILE:fake_kestrum_recorder>)
add_fake_kestrum_test(Split $<TARGET_FILE:fake_kestrum_split_recorder>)
add_fake_kestrum_test(NoRealft $<TARGET_FILE:fake_kestrum_no_realft>)
add_fake_kestrum_test(NoIterations $<TARGET_FILE:fake_kestrum_ls_func3_only>)
add_fake_kestrum_test(Missing ${CMAKE_CURRENT_BINARY_DIR}/fakes/absent/libkestrum.so)
include(${CMAKE_CURRENT_LIST_DIR}/planner.cmake)
