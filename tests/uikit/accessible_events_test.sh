#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tests of what a screen reader hears on a virtual X server, with an
# accessibility bus of their own so that Qt sends its events. Exit 77 marks a skip.
set -u
binary="$1"
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [ -x "$candidate" ]; then
        launcher="$candidate"
        break
    fi
done
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1 || [ -z "$launcher" ]; then
    echo "SKIP: needs xvfb-run, dbus-run-session and the AT-SPI bus launcher"
    exit 77
fi
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# xvfb-run splits the authority file's path at spaces, which the temporary
# folder may hold: the file is reached through a short alias of the folder,
# this shell's descriptor of it.
exec {runtime_descriptor}<"$runtime"
short="/proc/$$/fd/$runtime_descriptor"
# The temporary folder too: what a process killed by the timeout leaves there goes with it.
export XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 BRACKENFOLD_ACCESSIBILITY_BUS=1
timeout 100 dbus-run-session -- bash -c '
    "$1" --launch-immediately &
    bus=$!
    xvfb-run -a -f "$3/Xauthority" "$2" --gtest_filter="AccessibleEvents.*" --gtest_brief=1
    status=$?
    kill "$bus" 2>/dev/null
    exit $status' _ "$launcher" "$binary" "$short"
