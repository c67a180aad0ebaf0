# Kestrum's planner policies. The policy and the wisdom file are read once per process, so each
# setting runs the planner cases in its own process; the wisdom comes from orvalisx fft-wisdom.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
add_executable(orvalisx_fft_planner_tests ${CMAKE_CURRENT_LIST_DIR}/planner_cases.cpp)
target_link_libraries(orvalisx_fft_planner_tests PRIVATE kestrum PkgConfig::FFTW3 GTest::gtest GTest::gtest_main
                                                         orvalisx_warnings)

set(planner_dir ${CMAKE_CURRENT_BINARY_DIR}/planner)
file(MAKE_DIRECTORY ${planner_dir})
file(WRITE ${planner_dir}/refused.wisdom "(fftw-3.3.10 fftw_wisdom #x0 #x0 #x0 #x0\n  (no_such_solver 0 #x0 #x0 #x0 #x0 #x0 #x0 #x0)\n)\n")

# add_planner_test(<name> <suite> <policy> <wisdom file>)
function(add_planner_test name suite policy wisdom)
  add_test(NAME FftPlanner.${name} COMMAND orvalisx_fft_planner_tests --gtest_filter=${suite}.*)
  set_tests_properties(FftPlanner.${name} PROPERTIES ENVIRONMENT
    "ORVALISX_FFT_PLANNER=${policy};ORVALISX_FFTW_WISDOM=${wisdom}")
endfunction()
add_planner_test(MissingWisdomFile PlannerBadWisdom wisdom ${planner_dir}/absent.wisdom)
add_planner_test(WisdomFileIsADirectory PlannerBadWisdom wisdom ${planner_dir})
add_planner_test(RefusedWisdomFile PlannerBadWisdom wisdom ${planner_dir}/refused.wisdom)

if(TARGET orvalisx_cli)
  add_test(NAME FftPlanner.MakeWisdom
           COMMAND orvalisx_cli fft-wisdom 1000 1536 4096 6000 -o ${planner_dir}/measured.wisdom)
  set_tests_properties(FftPlanner.MakeWisdom PROPERTIES FIXTURES_SETUP fft_wisdom)
  add_planner_test(Estimate PlannerEstimate estimate ${planner_dir}/measured.wisdom)
  add_planner_test(Wisdom PlannerWisdom wisdom ${planner_dir}/measured.wisdom)
  add_planner_test(UnknownPolicyIsWisdom PlannerWisdom fastest ${planner_dir}/measured.wisdom)
  add_planner_test(Measure PlannerMeasure measure ${planner_dir}/measured.wisdom)
  set_tests_properties(FftPlanner.Estimate FftPlanner.Wisdom FftPlanner.UnknownPolicyIsWisdom FftPlanner.Measure
                       PROPERTIES FIXTURES_REQUIRED fft_wisdom)
endif()
