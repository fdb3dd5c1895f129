# Runs a fuzzer for a fixed number of inputs over a fresh copy of its seed
# corpus, so that the seeds in the source tree are never written. Inputs that
# fail are kept in FINDINGS.
#   cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DFINDINGS=... -DRUNS=... -P run_fuzzer.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}" "${FINDINGS}")
file(COPY "${SEEDS}/" DESTINATION "${WORK}")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 "-artifact_prefix=${FINDINGS}/" "${WORK}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); failing inputs are in ${FINDINGS}")
endif()
