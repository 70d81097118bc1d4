#!/bin/sh
# Runs one test program with the X display its tests are meant to have, chosen by
# BRIMVALE_TEST_DISPLAY:
#
#   private  an X server of its own (Xvfb, 3840 x 2160), started for this run and stopped after
#            it, so no other program's window can lie over the test's windows or vanish while the
#            test asks about it, and no window of the test reaches anyone's desktop;
#   none     no display at all, so the test can open no window anywhere;
#   unset    like none, but the tests are not told it was on purpose (listing the tests).
#
#   test_display.sh <program> [arguments...]
#
# CTest runs every test of the test programs through this script; tests/CMakeLists.txt says
# which ones get a private display. It exits with the program's own status, or 77 (reported as
# skipped) when a private display is asked for and Xvfb or xprop is not installed.
set -u

if [ $# -eq 0 ]; then
    echo "usage: test_display.sh <program> [arguments...]" >&2
    exit 2
fi

mode=${BRIMVALE_TEST_DISPLAY:-}
case "$mode" in
    private) ;;
    none | '')
        # Not merely unset: without DISPLAY, JUCE tries ":0.0", most often the desktop of whoever
        # runs the tests. A name with no display number in it opens nothing, at once.
        DISPLAY=none
        export DISPLAY
        exec "$@"
        ;;
    *)
        echo "test_display.sh: BRIMVALE_TEST_DISPLAY is \"$mode\"; it must be private or none" >&2
        exit 2
        ;;
esac

for tool in Xvfb xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (see tools/debian-packages.txt)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brimvale-display-XXXXXX") || exit 2
xvfb_pid=
test_pid=

cleanup() {
    [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd takes the first free display number and writes it once the server accepts clients.
# Its output goes to a file, not to CTest's pipe, which would otherwise stay open while it runs.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 3840x2160x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

# Polled, since how long the server takes depends on how busy the machine is.
tries=0
until [ -s "$work/display" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $tries -ge 3000 ]; then
        echo "test_display.sh: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 2
    fi
    tries=$((tries + 1))
    sleep 0.01
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
# Nothing more is read from there. Removed now, it is not left behind when CTest kills this script
# at its time limit, which no trap sees (CTest kills the server with it).
rm -rf "$work"

# With no window manager on the server, JUCE stops at its first window unless these two atoms
# exist on the root window.
if ! xprop -root -f WM_STATE 32c -set WM_STATE 0 || ! xprop -root -f WM_PROTOCOLS 32c -set WM_PROTOCOLS 0; then
    echo "test_display.sh: cannot set the window manager's atoms on $DISPLAY" >&2
    exit 2
fi

# In the background, so a signal to this script is acted on at once rather than after the test.
"$@" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=
exit $status
