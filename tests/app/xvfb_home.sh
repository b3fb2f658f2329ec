# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the runs of the real application under xvfb-run: skips (exit 77)
# without xvfb-run, and gives the run a temporary home folder of its own, since
# opened folders must lie under the home folder, and a temporary folder of its
# own, which goes with the run even when a process in it was killed. Sets
# $work, $folder, an empty folder under that home, and $xvfb_run, the command
# that starts a program on a virtual X server.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed; running the window needs it."
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The temporary folder may be deep or hold spaces, while a local socket's path
# is bounded (107 bytes) and xvfb-run splits the authority file's path at
# spaces: the runtime folder and that file are reached through a short alias
# of $work, this shell's descriptor of it.
exec {work_descriptor}<"$work"
short="/proc/$$/fd/$work_descriptor"
xvfb_run=(xvfb-run -a -f "$short/Xauthority")
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$short/runtime" TMPDIR="$work"
folder="$HOME/Pictures/holiday"
mkdir -p "$folder" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
