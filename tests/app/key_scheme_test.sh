#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the menu's shortcut tests on a virtual X server under a desktop's key
# scheme ("gnome" or "kde"): the scheme decides which keys the text fields
# and the standard commands take. Exit 77 marks a skip (no xvfb-run); a run
# in which a test skipped, or no test ran, fails: it checked nothing.
set -u
binary="$1"
scheme="$2"
source "$(dirname "$0")/xvfb_home.sh"
QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME="$scheme" BRACKENFOLD_KEY_SCHEME="$scheme" \
    timeout 100 "${xvfb_run[@]}" "$binary" --gtest_filter='KeySchemeTest.*' --gtest_brief=1 >"$work/out" 2>&1
status=$?
cat "$work/out"
if [ $status -ne 0 ]; then
    echo "FAIL: the key scheme tests ended with status $status"
    exit 1
fi
if grep -q '^\[  SKIPPED \]' "$work/out"; then
    echo "FAIL: a key scheme test skipped under $scheme"
    exit 1
fi
if ! grep -qE '^\[  PASSED  \] [1-9]' "$work/out"; then
    echo "FAIL: no key scheme test ran under $scheme"
    exit 1
fi
