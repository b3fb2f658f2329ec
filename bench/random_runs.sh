#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The random search of rename runs at length: CASES cases from seed FIRST on,
# split over JOBS processes of the engine tests, each comparing the preview
# with the disk after the run. Prints every case that differs (its seed, and
# a shrunk case for each new kind of difference) and what each process ran;
# fails when any case differs.
#   bench/random_runs.sh <test_engine> [CASES] [FIRST] [JOBS]
# The environment narrows or moves it: BF_RANDOM_RUN_SHAPES ("all" unless
# set), BF_RANDOM_RUN_ROOT (a folder on another file system, an exFAT mount).
set -uo pipefail
binary=${1:?the test_engine program}
cases=${2:-20000}
first=${3:-1000}
jobs=${4:-$(nproc)}
export BF_RANDOM_RUN_SHAPES=${BF_RANDOM_RUN_SHAPES:-all}
export QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d "${TMPDIR:-/tmp}/brackenfold-random-runs-XXXXXX")
trap 'rm -rf "$logs"' EXIT
share=$(( (cases + jobs - 1) / jobs ))
pids=()
for ((k = 0; k < jobs; ++k)); do
    start=$(( first + k * share ))
    count=$(( cases - k * share < share ? cases - k * share : share ))
    [ "$count" -gt 0 ] || break
    BF_RANDOM_RUN_FIRST_SEED=$start BF_RANDOM_RUN_SEEDS=$count \
        "$binary" --gtest_filter='RandomRunTest.EveryCaseEndsAsItsPreviewShowed' >"$logs/$k.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for log in "$logs"/*.log; do
    grep -v -e '^\[' -e '^Note: ' -e '^Failed$' -e '^[^ ]*tests/engine/[A-Za-z]*\.cpp:[0-9]*: Failure$' "$log"
done
exit $status
