#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the window tests named by a GoogleTest filter (second argument) on a
# virtual X server with a window manager (openbox), their clicks and keys made
# by xdotool through the server's own input: the manager frames the window and
# owns its close button, and a popup holds the pointer and the keyboard as on
# a desktop. Exit 77 marks a skip (a tool missing); a run in which a test
# skipped, or no test ran, fails: it checked nothing. Further arguments go to
# the test program (--gtest_repeat=20); WINDOW_TESTS_SECONDS bounds the whole
# run (280 unless set).
set -u
binary="$1"
filter="$2"
shift 2
source "$(dirname "$0")/xvfb_home.sh"
for tool in openbox xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed; these window tests need it."
        exit 77
    fi
done
cat >"$work/run" <<'RUN'
openbox --sm-disable >"$1/openbox.log" 2>&1 &
manager=$!
binary="$2" filter="$3"
shift 3
QT_QPA_PLATFORM=xcb BRACKENFOLD_WINDOW_MANAGER=openbox "$binary" --gtest_filter="$filter" --gtest_brief=1 "$@"
status=$?
kill "$manager"
exit $status
RUN
timeout "${WINDOW_TESTS_SECONDS:-280}" "${xvfb_run[@]}" bash "$work/run" "$work" "$binary" "$filter" "$@" >"$work/out" 2>&1
status=$?
cat "$work/out"
if [ $status -ne 0 ]; then
    echo "FAIL: the window manager tests ended with status $status"
    exit 1
fi
if grep -q '^\[  SKIPPED \]' "$work/out"; then
    echo "FAIL: a window manager test skipped"
    exit 1
fi
if ! grep -qE '^\[  PASSED  \] [1-9]' "$work/out"; then
    echo "FAIL: no window manager test ran"
    exit 1
fi
