# ORVALISX_THREADS is read once per process: each value runs the check in its own process.
foreach(setting IN ITEMS "3=3" "0=cores" "1=1" "300=256" "-2=1" "four=1" "=1")
  string(REPLACE "=" ";" parts "${setting}")
  list(GET parts 0 value)
  list(GET parts 1 expected)
  if(value STREQUAL "")
    set(name empty)
  else()
    set(name ${value})
  endif()
  add_test(NAME ThreadSetting.${name}
           COMMAND orvalisx_tests --gtest_filter=ParallelSortPool.TheEnvironmentGivesTheStartingSetting)
  set_tests_properties(ThreadSetting.${name} PROPERTIES ENVIRONMENT
                       "ORVALISX_THREADS=${value};ORVALISX_THREADS_EXPECTED=${expected}")
endforeach()
