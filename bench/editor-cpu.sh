#!/bin/bash
# Runs tolvakor_editor_cpu on two private X servers and prints both reports:
#   bench/editor-cpu.sh [--display N] [--core C] BINARY [SECONDS]
# 1. a plain Xvfb, as the tests use it: it reports no refresh rate, so the framework's window
#    repaint clock runs at its fallback of 100 Hz;
# 2. an Xvfb that reports 60 Hz as a real display does: a mode with a dot clock, and the work
#    area the framework needs before it reads the refresh rate through RandR.
# Each server is started on display N (default 85), and stopped before the next one starts.
# With --core the harness is pinned to that core.
set -euo pipefail

display=85 core=""
while [ $# -gt 0 ]; do
    case "$1" in
        --display) display=$2; shift 2 ;;
        --core) core=$2; shift 2 ;;
        *) break ;;
    esac
done
binary=${1:?usage: bench/editor-cpu.sh [--display N] [--core C] BINARY [SECONDS]}
seconds=${2:-8}

here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../scripts/setup.sh
source "$here/scripts/setup.sh"
for tool in Xvfb xprop xdpyinfo xrandr; do
    if ! command -v "$tool" >/dev/null; then
        tolvakor_install_packages
        break
    fi
done

xvfb_pid=""
stop_server() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}
trap stop_server EXIT

# Starts Xvfb on :$display as the tests' server is started.
start_server() {
    if [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; then
        echo "display :$display is in use" >&2
        exit 1
    fi
    tolvakor_launch_xvfb "$display"
    xvfb_pid=$TOLVAKOR_XVFB_PID
}

# Xvfb's only mode has no dot clock, so it reports no rate; this one is 60 Hz. The framework
# reads it only when the root window's work area is four 32-bit cardinals.
report_sixty_hertz() {
    xrandr --newmode "1920x1200_60" 193.25 1920 2056 2256 2592 1200 1203 1209 1245 -hsync +vsync
    xrandr --addmode screen 1920x1200_60
    xrandr --output screen --mode 1920x1200_60
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1920, 1200"
}

run_harness() {
    if [ -n "$core" ]; then
        taskset -c "$core" "$binary" "$seconds"
    else
        "$binary" "$seconds"
    fi
}

echo "== plain Xvfb (no refresh rate: the framework repaints at 100 Hz)"
start_server
run_harness
stop_server

echo "== Xvfb reporting 60 Hz"
start_server
report_sixty_hertz
xrandr | grep '\*' || true
run_harness
stop_server
