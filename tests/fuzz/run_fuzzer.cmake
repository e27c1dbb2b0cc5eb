# Runs one fuzzer for a fixed time on a fresh corpus of seeds plus the stored regressions.
# Any crash, leak, timeout or sanitizer report fails the run; the input lands in ARTIFACTS.
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${ARTIFACTS})
execute_process(COMMAND ${SEEDS} ${CORPUS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "writing the seed corpus failed: ${result}")
endif()
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2560
            -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ ${CORPUS} ${REGRESSIONS}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); inputs are in ${ARTIFACTS}")
endif()
