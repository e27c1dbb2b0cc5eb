#!/usr/bin/env bash
# Runs one test file of the page in every engine. A run that fails or outlives its time is run
# once more, saying so: now and then a browser driven over WebDriver on a busy machine stops
# answering a command (seen with WebKitWebDriver), which is no fault of the page's. A fault of
# the page's fails both runs.
#
#   tests/web/run_test.sh FILE.test.mjs [SECONDS]
set -uo pipefail
file="$1"
limit="${2:-600}"
for attempt in 1 2; do
    # A session of its own, so that the browsers, drivers and X servers it started end with it.
    setsid "${KELMO_NODE:-node}" --test "$file" &
    run=$!
    (
        # Its sleep holds no output open, so that nothing waits for it once the run has ended.
        sleep "$limit" </dev/null >/dev/null 2>&1
        echo "$file: still running after $limit s, ended" >&2
        kill -TERM -- "-$run" 2>/dev/null
        sleep 5
        kill -KILL -- "-$run" 2>/dev/null
    ) &
    watchdog=$!
    wait "$run"
    status=$?
    kill "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
    kill -KILL -- "-$run" 2>/dev/null
    if ((status == 0)); then
        exit 0
    fi
    echo "$file: run $attempt of 2 failed (exit status $status)" >&2
done
exit 1
