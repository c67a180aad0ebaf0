# Robustness: every Kestrum member against a missing library and one without its functions,
# each in its own process (the binding keeps a library open once loaded).
add_executable(orvalisx_kestrum_unavailable_tests ${CMAKE_CURRENT_LIST_DIR}/kestrum_cases.cpp)
target_include_directories(orvalisx_kestrum_unavailable_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvalisx_kestrum_unavailable_tests PRIVATE orvalisx GTest::gtest GTest::gtest_main
                                                                 orvalisx_warnings)
foreach(variant IN ITEMS Missing NoFunctions)
  if(variant STREQUAL "Missing")
    set(library ${CMAKE_CURRENT_BINARY_DIR}/fakes/absent/libkestrum.so)
    set(expected 53)
  else()
    set(library $<TARGET_FILE:fake_kestrum_no_realft>)
    set(expected 453)
  endif()
  add_test(NAME KestrumUnavailable${variant} COMMAND orvalisx_kestrum_unavailable_tests)
  set_tests_properties(KestrumUnavailable${variant} PROPERTIES ENVIRONMENT
                       "ORVALISX_KESTRUM=${library};ORVALISX_KESTRUM_EXPECTED=${expected}")
endforeach()

# The thread-stress test alone, for the ThreadSanitizer build (which runs nothing else).
if(ORVALISX_TSAN)
  add_executable(orvalisx_thread_stress ${CMAKE_CURRENT_LIST_DIR}/thread_stress_test.cpp)
  target_link_libraries(orvalisx_thread_stress PRIVATE orvalisx orvalisx_common GTest::gtest GTest::gtest_main
                                                       orvalisx_warnings)
  target_include_directories(orvalisx_thread_stress PRIVATE ${PROJECT_SOURCE_DIR}/src)
  add_dependencies(orvalisx_thread_stress kestrum)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/resource_faults/resource_faults.cmake)
