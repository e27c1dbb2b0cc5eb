# Runs one fuzzer for a fixed time on a fresh corpus of seeds plus the stored regressions.
# The seeds are written by the program SEEDS, or are the replay scripts under SEED_SCRIPTS;
# DICT, when given, is a dictionary of the input's words.
# Any crash, leak, timeout or sanitizer report fails the run; the input lands in ARTIFACTS.
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS} ${ARTIFACTS})
if(DEFINED SEEDS)
    execute_process(COMMAND ${SEEDS} ${CORPUS} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "writing the seed corpus failed: ${result}")
    endif()
else()
    file(GLOB_RECURSE seed_files ${SEED_SCRIPTS}/*.replay)
    file(COPY ${seed_files} DESTINATION ${CORPUS})
endif()
set(dictionary)
if(DEFINED DICT)
    set(dictionary -dict=${DICT})
endif()
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2560
            -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ ${dictionary}
            ${CORPUS} ${REGRESSIONS}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); inputs are in ${ARTIFACTS}")
endif()
