# The resource-fault program: the members with threads, memory, file size, disk writes and special
# files refused, one *_test.cpp per kind of resource (globbed, so a new kind is a new file). Cases that
# need an ordinary user or a limit run in a child (tests/testing/child_process.hpp).
file(GLOB resource_fault_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(orvalisx_resource_fault_tests ${resource_fault_sources}
               ${CMAKE_CURRENT_LIST_DIR}/faults.cpp ${CMAKE_CURRENT_LIST_DIR}/failing_disk.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/testing/failing_allocation.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/testing/child_process.cpp)
target_include_directories(orvalisx_resource_fault_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
                           ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/kestrum/include)
target_link_libraries(orvalisx_resource_fault_tests PRIVATE orvalisx orvalisx_common kestrum GTest::gtest GTest::gtest_main
                                                            TBB::tbb orvalisx_warnings ${CMAKE_DL_LIBS})
add_dependencies(orvalisx_resource_fault_tests kestrum)
if(TARGET orvalisx_cli)
  # Cases that read a path through the orvalisx program run it.
  add_dependencies(orvalisx_resource_fault_tests orvalisx_cli)
  target_compile_definitions(orvalisx_resource_fault_tests PRIVATE
                             ORVALISX_PROGRAM="$<TARGET_FILE:orvalisx_cli>")
endif()
gtest_discover_tests(orvalisx_resource_fault_tests TEST_PREFIX resource_faults. DISCOVERY_TIMEOUT 60)
