# Sourced (POSIX sh) by the tests that need an X server of their own: tests/support/test_display.sh
# and tests/e2e/standalone_e2e.sh.
#
#   start_private_display <width>x<height> <folder>
#
# Starts Xvfb on a display number of its own, with the two atoms JUCE needs on a server without a
# window manager, and sets DISPLAY (exported) and xvfb_pid; the caller stops the server. Returns
# non-zero, with Xvfb's messages on stderr, when no server would start. The folder is the
# caller's, for the server's messages.
#
# The number is picked at random far above those chosen by hand or by tools (0, 1, 99 and the
# like), and above the ":0.0" JUCE connects to when DISPLAY is unset: no program started with
# such a guess, another test run's among them, puts its windows on this server. A number in use
# makes Xvfb stop at once, and another is tried.
start_private_display() {
    _size=$1
    _folder=$2
    _attempts=0

    while :; do
        _attempts=$((_attempts + 1))
        _number=$((1000 + $(od -An -N2 -tu2 /dev/urandom) % 30000))

        # -displayfd has the server write the number once it accepts clients. Its output goes to
        # a file, not to CTest's pipe, which would otherwise stay open while it runs.
        : >"$_folder/display"
        Xvfb ":$_number" -displayfd 3 -noreset -nolisten tcp -screen 0 "${_size}x24" 3>"$_folder/display" >"$_folder/xvfb.log" 2>&1 &
        xvfb_pid=$!

        # Polled, since how long the server takes depends on how busy the machine is.
        _tries=0
        until [ -s "$_folder/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null || [ $_tries -ge 3000 ]; do
            _tries=$((_tries + 1))
            sleep 0.01
        done
        [ -s "$_folder/display" ] && break

        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
        if [ $_attempts -ge 20 ]; then
            cat "$_folder/xvfb.log" >&2
            return 1
        fi
    done

    DISPLAY=":$_number"
    export DISPLAY

    # Without these, JUCE stops at its first window.
    xprop -root -f WM_STATE 32c -set WM_STATE 0 && xprop -root -f WM_PROTOCOLS 32c -set WM_PROTOCOLS 0
}
