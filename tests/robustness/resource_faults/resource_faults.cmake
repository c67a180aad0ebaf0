# The resource-fault program: the members with resources refused (threads, memory), one file per kind of resource,
# each case in a child process that refuses the resource to itself.
file(GLOB orvalisx_resource_fault_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(orvalisx_resource_fault_tests ${orvalisx_resource_fault_sources})
target_include_directories(orvalisx_resource_fault_tests PRIVATE ${PROJECT_SOURCE_DIR}/src
                                                                 ${PROJECT_SOURCE_DIR}/kestrum/include
                                                                 ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvalisx_resource_fault_tests PRIVATE orvalisx GTest::gtest GTest::gtest_main orvalisx_warnings)
add_dependencies(orvalisx_resource_fault_tests kestrum)
gtest_discover_tests(orvalisx_resource_fault_tests DISCOVERY_TIMEOUT 60)
