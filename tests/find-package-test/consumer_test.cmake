# Installs the build tree into a scratch prefix, then configures, builds and runs
# this directory's consumers against it, as a host project would (cmake -P).
# Inputs: BUILD_DIR (the tree to install), WORK_DIR (scratch), SOURCE_DIR (this directory).
foreach(input BUILD_DIR WORK_DIR SOURCE_DIR)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "consumer_test.cmake needs -D${input}=...")
  endif()
endforeach()

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${status}):\n${out}")
  endif()
  message(STATUS "${out}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
# No CMAKE_CXX_STANDARD: the compiler's default standard, as in a user's project.
run_step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
         -DCMAKE_BUILD_TYPE=Release)
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${WORK_DIR}/build/consumer)
run_step(${WORK_DIR}/build/c_consumer)
