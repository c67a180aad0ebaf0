# Kestrum's planner policies. The policy and the wisdom file are read once per process, so each
# setting runs the planner cases in its own process; the wisdom comes from orvalisx fft-wisdom.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
find_library(FFTW3_THREADS_LIBRARY fftw3_threads REQUIRED)
add_executable(orvalisx_fft_planner_tests ${CMAKE_CURRENT_LIST_DIR}/planner_cases.cpp)
target_include_directories(orvalisx_fft_planner_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(orvalisx_fft_planner_tests PRIVATE kestrum ${FFTW3_THREADS_LIBRARY} PkgConfig::FFTW3 GTest::gtest
                                                         GTest::gtest_main orvalisx_warnings)

set(planner_dir ${CMAKE_CURRENT_BINARY_DIR}/planner)
file(MAKE_DIRECTORY ${planner_dir})
file(WRITE ${planner_dir}/refused.wisdom "(fftw-3.3.10 fftw_wisdom #x0 #x0 #x0 #x0\n  (no_such_solver 0 #x0 #x0 #x0 #x0 #x0 #x0 #x0)\n)\n")

# A FIFO nobody writes to: opened for reading as a file, it would block forever.
execute_process(COMMAND mkfifo ${planner_dir}/fifo.wisdom ERROR_QUIET)

# add_planner_test(<name> <suite> <policy> <wisdom file> [<realft_wisdom_file status>])
function(add_planner_test name suite policy wisdom)
  add_test(NAME FftPlanner.${name} COMMAND orvalisx_fft_planner_tests --gtest_filter=${suite}.*)
  set_tests_properties(FftPlanner.${name} PROPERTIES TIMEOUT 120 ENVIRONMENT
    "ORVALISX_FFT_PLANNER=${policy};ORVALISX_FFTW_WISDOM=${wisdom};KESTRUM_WISDOM_EXPECTED=${ARGN}")
endfunction()
add_planner_test(NoWisdomFileNamed PlannerBadWisdom wisdom "" 0)
add_planner_test(MissingWisdomFile PlannerBadWisdom wisdom ${planner_dir}/absent.wisdom -1)
add_planner_test(WisdomFileIsADirectory PlannerBadWisdom wisdom ${planner_dir} -1)
add_planner_test(WisdomFileIsAFifo PlannerBadWisdom wisdom ${planner_dir}/fifo.wisdom -1)
add_planner_test(WisdomFileIsDevZero PlannerBadWisdom wisdom /dev/zero -1)
# A regular file whose size says 0 and whose reading goes on for hundreds of GiB.
add_planner_test(WisdomFileReadsPastTheBound PlannerBadWisdom wisdom /proc/self/pagemap -1)
add_planner_test(RefusedWisdomFile PlannerBadWisdom wisdom ${planner_dir}/refused.wisdom -2)

if(TARGET orvalisx_cli)
  add_test(NAME FftPlanner.MakeWisdom
           COMMAND orvalisx_cli fft-wisdom --threads 2 -o ${planner_dir}/measured.wisdom 1000 1536 4096 6000)
  set_tests_properties(FftPlanner.MakeWisdom PROPERTIES FIXTURES_SETUP fft_wisdom)
  add_planner_test(Estimate PlannerEstimate estimate ${planner_dir}/measured.wisdom)
  add_planner_test(Wisdom PlannerWisdom wisdom ${planner_dir}/measured.wisdom)
  add_planner_test(UnknownPolicyIsWisdom PlannerWisdom fastest ${planner_dir}/measured.wisdom)
  add_planner_test(Measure PlannerMeasure measure ${planner_dir}/measured.wisdom)
  set_tests_properties(FftPlanner.Estimate FftPlanner.Wisdom FftPlanner.UnknownPolicyIsWisdom FftPlanner.Measure
                       PROPERTIES FIXTURES_REQUIRED fft_wisdom)
  # Wisdom for one thread only, as fft-wisdom makes without --threads.
  add_test(NAME FftPlanner.MakeOneThreadWisdom
           COMMAND orvalisx_cli fft-wisdom -o ${planner_dir}/one-thread.wisdom 1000 1536 4096 6000)
  set_tests_properties(FftPlanner.MakeOneThreadWisdom PROPERTIES FIXTURES_SETUP fft_one_thread_wisdom)
  add_planner_test(OneThreadWisdom PlannerOneThreadWisdom wisdom ${planner_dir}/one-thread.wisdom)
  set_tests_properties(FftPlanner.OneThreadWisdom PROPERTIES FIXTURES_REQUIRED fft_one_thread_wisdom)
endif()

# fft-wisdom and ORVALISX_FFTW_WISDOM from the shell, under pytest: Debian's Python where there is one (it has
# python3-pytest from scripts/install-deps), as the Python module's tests use, also in builds without the module.
if(TARGET orvalisx_cli)
  if(EXISTS /usr/bin/python3)
    set(wisdom_cases_python /usr/bin/python3)
  else()
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    set(wisdom_cases_python ${Python3_EXECUTABLE})
  endif()
  add_test(NAME FftPlanner.WisdomFiles
           COMMAND ${wisdom_cases_python} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_LIST_DIR}/wisdom_file_cases.py)
  set_tests_properties(FftPlanner.WisdomFiles PROPERTIES ENVIRONMENT "ORVALISX_PROGRAM=$<TARGET_FILE:orvalisx_cli>"
                       TIMEOUT 600)
endif()
