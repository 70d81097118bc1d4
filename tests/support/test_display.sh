#!/bin/sh
# Runs one test program with the X display its tests are meant to have, chosen by
# BRIMVALE_TEST_DISPLAY:
#
#   private  an X server of its own (Xvfb, 3840 x 2160, see private_display.sh), started for
#            this run and stopped after it, so no other program's window can lie over the test's
#            windows or vanish while the test asks about it, and no window of the test reaches
#            anyone's desktop;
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

. "$(dirname "$0")/private_display.sh"
if ! start_private_display 3840x2160 "$work"; then
    echo "test_display.sh: no X server could be started" >&2
    exit 2
fi
# Nothing more is read from there. Removed now, it is not left behind when CTest kills this script
# at its time limit, which no trap sees (CTest kills the server with it).
rm -rf "$work"

# In the background, so a signal to this script is acted on at once rather than after the test.
"$@" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=
exit $status
