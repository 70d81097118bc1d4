#!/bin/bash
# Drives the built standalone program the way a new user would: real mouse clicks and key presses
# on a private X display, checked by comparing screenshots. Then quits through the window's close
# button, starts the program again and checks that it comes back as it was left.
#
#   standalone_e2e.sh <path to the standalone program>
#
# Exits 77 (reported as skipped) only when the X server or one of the tools that drive it and take
# screenshots is not installed.
set -u

app=${1:?usage: standalone_e2e.sh <standalone program>}
skip=77
timeout_seconds=${BRIMVALE_E2E_TIMEOUT:-30}
# The whole run stays well inside CTest's limit, so the clean-up below always gets to run.
budget_seconds=${BRIMVALE_E2E_BUDGET:-420}

for tool in Xvfb xprop xdotool import compare identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (see tools/debian-packages.txt)"
        exit $skip
    fi
done

work=$(mktemp -d /tmp/brimvale-e2e-XXXXXX)
xvfb_pid=
app_pid=

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "${keep_work:-0}" = 1 ]; then echo "pictures and logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
    keep_work=1
}
pass() { echo "ok: $*"; }

# Polls a command until it succeeds or the time is up; no fixed sleeps that flake under load.
wait_for() {
    local deadline=$((SECONDS + timeout_seconds))
    [ $deadline -gt "$budget_seconds" ] && deadline=$budget_seconds
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# --- A private X server, with the two atoms JUCE needs ---------------------------------------------
. "$(dirname "$0")/../support/private_display.sh"
if ! start_private_display 1920x1080 "$work"; then
    echo "FAIL: Xvfb did not start"
    exit 1
fi

# The program keeps its settings in ~/.config/Brimvale.settings; this home is private to the test.
export HOME="$work/home"
mkdir -p "$HOME"

# Links the program opens go to this stand-in for the desktop's opener, which notes them down
# instead of starting a browser.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/links"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# --- The window and the editor inside it ------------------------------------------------------------
# JUCE's standalone window, without a window manager, draws its own frame: a 4-pixel border (the
# editor is resizable), a 26-pixel title bar and, while audio input is muted, a 30-pixel
# notification bar above the editor.
border=4
title_bar=26
notification_bar=30
win=

find_window() {
    win=$(xdotool search --name '^Brimvale$' 2>/dev/null | head -n1)
    [ -n "$win" ]
}

window_size() { xdotool getwindowgeometry --shell "$win" 2>/dev/null | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | tr '\n' ' '; }

shot() { import -window "$win" "$work/$1.png" 2>/dev/null; }

pixel_luma() { # file x y -> 0..255
    identify -format "%[fx:int(255*p{$2,$3}.intensity)]" "$1" 2>/dev/null
}

# Editor offset and size from the window size and the notification bar's light colour.
read_editor_geometry() {
    local size
    size=$(window_size)
    [ -n "$size" ] || return 1
    read -r win_w win_h <<<"$size"
    shot frame || return 1
    local top=$((border + title_bar))
    local luma
    luma=$(pixel_luma "$work/frame.png" $((border + 2)) $((top + notification_bar / 2)))
    if [ "${luma:-0}" -gt 200 ]; then
        top=$((top + notification_bar))
    fi
    ed_x=$border
    ed_y=$top
    ed_w=$((win_w - 2 * border))
    ed_h=$((win_h - top - border))
}

# The running program's window, drawn and at rest in size.
wait_for_program() {
    wait_for find_window || return 1
    local previous= current=
    wait_for_stable_size() {
        current=$(window_size)
        [ -n "$current" ] && [ "$current" = "$previous" ] && return 0
        previous=$current
        sleep 0.2
        return 1
    }
    wait_for wait_for_stable_size || return 1
    wait_for read_editor_geometry
}

start_program() {
    PATH="$work/bin:$PATH" "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for_program
}

# Layout coordinates of the Dark or Light artwork, scaled to the editor's current size.
layout_w=1196
layout_h=476
use_layout() { layout_w=$1; layout_h=$2; }
sx() { echo $(((($1) * ed_w + layout_w / 2) / layout_w)); }
sy() { echo $(((($1) * ed_h + layout_h / 2) / layout_h)); }

# A layout rectangle as editor pixels: "x y w h".
scaled_rect() { echo "$(sx "$1") $(sy "$2") $(sx "$3") $(sy "$4")"; }

click_editor() { # editor x, editor y; the pointer leaves afterwards, so no hover light stays
    xdotool mousemove --window "$win" $((ed_x + $1)) $((ed_y + $2)) click 1
    park_pointer
}

click_rect_centre() { # editor rectangle
    click_editor $(($1 + $3 / 2)) $(($2 + $4 / 2))
}

# Keys go to the window under the pointer (no window manager). The title bar is a place where the
# pointer lights up none of the editor's controls.
park_pointer() { xdotool mousemove --window "$win" $((win_w / 2)) $((border + title_bar / 2)); }

press_keys() {
    park_pointer
    xdotool key --delay 60 "$@"
}

crop() { # name, editor rectangle
    import -window "$win" -crop "$4x$5+$((ed_x + $2))+$((ed_y + $3))" +repage "$work/$1.png" 2>/dev/null
}

pixels_differing() { # two files; a size mismatch counts as all different
    local n
    n=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 >/dev/null)
    case $n in '' | *[!0-9.e+]*) echo 999999 ;; *) printf '%.0f\n' "$n" ;; esac
}

# Two pictures of the same state may differ in a few pixels (text and edges drawn at a fraction of
# a pixel); a real change of what is shown differs in far more.
same_picture_pixels=25

# Waits until the region no longer changes between two looks (animations done, widgets settled).
wait_region_still() { # name, rectangle
    local name=$1
    shift
    still() {
        crop "$name.a" "$@" && sleep 0.15 && crop "$name" "$@" || return 1
        [ "$(pixels_differing "$name.a" "$name")" -eq 0 ]
    }
    wait_for still "$@"
}

# Waits until the region differs from the earlier picture ("changed") or shows it again ("same").
wait_region() { # changed | same, earlier name, new name, rectangle
    local want=$1 before=$2 name=$3
    shift 3
    looks() {
        crop "$name" "$@" || return 1
        local n
        n=$(pixels_differing "$before" "$name")
        if [ "$want" = changed ]; then [ "$n" -gt "$same_picture_pixels" ]; else [ "$n" -le "$same_picture_pixels" ]; fi
    }
    wait_for looks "$@"
}

editor_brightness() { # mean 0..100 over the editor
    crop whole 0 0 "$ed_w" "$ed_h" && identify -format '%[fx:int(100*mean)]' "$work/whole.png"
}

editor_size_is() { read_editor_geometry && [ "$ed_w" = "$1" ] && [ "$ed_h" = "$2" ]; }

# Opens the settings menu and picks the n-th item with the keyboard (Down n times, Return).
choose_setting() {
    click_rect_centre $(scaled_rect "${settings_rect[@]}")
    # The menu is a window of its own; the keys wait until it shows.
    menu_open() { [ "$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)" -gt "$windows_before_menu" ]; }
    wait_for menu_open || return 1
    local keys=()
    for _ in $(seq "$1"); do keys+=(Down); done
    press_keys "${keys[@]}" Return
    menu_closed() { [ "$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)" -le "$windows_before_menu" ]; }
    wait_for menu_closed
}

visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# The window that opened since the given list was taken (a menu or a dialog).
new_window() { # earlier list file
    comm -13 "$1" <(visible_windows) | head -n1
}

# The centre row of each line of text in a menu, top to bottom: rows whose brightness stands out
# from the menu's plain background (its most common row), in runs at least 5 rows high (separators
# are thinner).
menu_text_rows() { # picture
    convert "$1" -shave 8x0 -colorspace gray -scale "1x$(identify -format %h "$1")!" -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,\([0-9]*\):.*gray(\([0-9.]*\)%\{0,1\}).*/\1 \2/p' |
        awk '{ row[NR] = $1; level[NR] = $2; if (++seen[$2] > seen[background]) background = $2 }
             END {
                 for (i = 1; i <= NR + 1; i++) {
                     difference = level[i] - background
                     lit = i <= NR && (difference > 1.5 || difference < -1.5)
                     if (lit && start == "") start = row[i]
                     if (! lit && start != "") { if (row[i - 1] - start >= 4) print int((start + row[i - 1]) / 2); start = "" }
                 }
             }'
}

# Dark layout rectangles (x y w h) of the controls used here.
settings_rect=(1136 24 33 34)
ui_size_rect=(1008 24 120 34)
ab_rect=(850 25 58 28)
preset_bar_rect=(26 24 210 33)
wave_rect=(405 331 337 104)
ring_rect=(470 100 250 230)

# ===================================================================================================
echo "display $DISPLAY, home $HOME"
if ! start_program; then
    fail "the program shows no window within ${timeout_seconds} s"
    cat "$work/app.log"
    exit 1
fi
windows_before_menu=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)

# JUCE's window constrainer works the height out from a fixed aspect ratio with rounding
# (1120 / (1196 / 476) = 445.7 gives 446), so an editor whose own height is truncated needs an
# aspect that gives that height back.
if editor_size_is 1120 445; then pass "editor opens at 1120 x 445"; else fail "editor opens at ${ed_w} x ${ed_h}, not 1120 x 445"; fi
# A window not painted yet is black; the Dark artwork is dark but not black.
painted() { [ "$(editor_brightness)" -gt 2 ]; }
wait_for painted
dark_brightness=$(editor_brightness)
if [ "${dark_brightness:-0}" -gt 2 ] && [ "${dark_brightness:-100}" -lt 30 ]; then pass "editor opens in Dark (mean brightness $dark_brightness %)"; else fail "editor does not open in Dark (mean brightness $dark_brightness %)"; fi

# Visual effects off through the settings menu (fifth item): the ember ring goes, and the wave
# display stops moving, so the tab clicks below are judged on still pictures.
read -r rx ry rw rh <<<"$(scaled_rect "${ring_rect[@]}")"
crop ring.on "$rx" "$ry" "$rw" "$rh"
if choose_setting 5 && wait_region changed ring.on ring.off "$rx" "$ry" "$rw" "$rh" && wait_region_still ring.still "$rx" "$ry" "$rw" "$rh"; then
    pass "the settings menu turns the visual effects off"
else
    fail "switching the visual effects off changes nothing or the ring keeps moving"
fi

# Wave display tabs: SPECTRUM, MEMORY, then WAVE again.
read -r wx wy ww wh <<<"$(scaled_rect "${wave_rect[@]}")"
tab_h=$((wh < 28 ? wh : 28))
wait_region_still wave.0 "$wx" "$wy" "$ww" "$wh"
previous=wave.0
for tab in 1 2 0; do
    click_editor $((wx + ww * (2 * tab + 1) / 6)) $((wy + tab_h / 2))
    if wait_region changed "$previous" "wave.tab$tab" "$wx" "$wy" "$ww" "$wh" && wait_region_still "wave.tab$tab" "$wx" "$wy" "$ww" "$wh"; then
        pass "wave tab $tab changes the display"
    else
        fail "wave tab $tab changes nothing, or the display never comes to rest"
    fi
    previous=wave.tab$tab
done

# A choice on the part of the settings menu that hangs outside the window ("Open manual", the fifth
# line of the menu), with visual effects off: when the menu has gone, the editor shows again what
# it showed before the menu opened. The pointer stays outside the window afterwards, so nothing
# but the editor itself repaints what the menu covered.
wait_region_still menu.before 0 0 "$ed_w" "$ed_h"
visible_windows >"$work/windows.before"
click_rect_centre $(scaled_rect "${settings_rect[@]}")
menu_window=
menu_shown() { menu_window=$(new_window "$work/windows.before"); [ -n "$menu_window" ]; }
menu_at_rest() { import -window "$menu_window" "$work/menu.a.png" 2>/dev/null && sleep 0.15 && import -window "$menu_window" "$work/menu.png" 2>/dev/null && [ "$(pixels_differing menu.a menu)" -eq 0 ]; }
if wait_for menu_shown && wait_for menu_at_rest; then
    read -r menu_x menu_y menu_w <<<"$(xdotool getwindowgeometry --shell "$menu_window" | sed -n 's/^\(X\|Y\|WIDTH\)=//p' | tr '\n' ' ')"
    win_x=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^X=//p')
    rows=($(menu_text_rows "$work/menu.png"))
    outside_x=$(((win_x + win_w + menu_x + menu_w) / 2))
    if [ "${#rows[@]}" -ne 8 ] || [ "$outside_x" -le $((win_x + win_w)) ]; then
        fail "the settings menu shows ${#rows[@]} lines of text, not 8, or does not reach past the window"
    else
        : >"$work/links"
        xdotool mousemove "$outside_x" $((menu_y + rows[4])) click 1
        # JUCE 7 may leave the click in Xlib's queue until another event reaches one of the
        # program's windows. While the menu is still there, the pointer moves a pixel on it; once
        # it has gone, the pointer is over no window of the program.
        nudge=0
        menu_gone() {
            [ -z "$(new_window "$work/windows.before")" ] && return 0
            nudge=$((1 - nudge))
            xdotool mousemove "$outside_x" $((menu_y + rows[4] + nudge))
            return 1
        }
        wait_for menu_gone
        manual_opened() { grep -q '/manual$' "$work/links"; }
        if wait_for manual_opened; then pass "the menu item outside the window opens the manual"; else fail "the menu item outside the window opened $(cat "$work/links")"; fi
        if wait_region same menu.before menu.after 0 0 "$ed_w" "$ed_h"; then
            pass "nothing of the menu stays on the editor once it has closed"
        else
            fail "the editor still shows $(pixels_differing menu.before menu.after) pixels of the closed menu"
        fi
    fi
else
    fail "the settings button opens no menu"
fi
park_pointer

# A/B: the button shows the other slot.
read -r ax ay aw ah <<<"$(scaled_rect "${ab_rect[@]}")"
wait_region_still ab.a "$ax" "$ay" "$aw" "$ah"
click_rect_centre "$ax" "$ay" "$aw" "$ah"
if wait_region changed ab.a ab.b "$ax" "$ay" "$aw" "$ah"; then pass "A/B changes the button"; else fail "A/B changes nothing"; fi
wait_region_still ab.b "$ax" "$ay" "$aw" "$ah"

# Preset arrows: next shows another preset, previous brings the first one back exactly. The Right
# key then leaves slot B holding the second preset's values, unlike a fresh start.
read -r px py pw ph <<<"$(scaled_rect "${preset_bar_rect[@]}")"
wait_region_still preset.0 "$px" "$py" "$pw" "$ph"
click_editor $((px + pw - 15)) $((py + ph / 2))
if wait_region changed preset.0 preset.1 "$px" "$py" "$pw" "$ph"; then pass "the next-preset arrow changes the preset bar"; else fail "the next-preset arrow changes nothing"; fi
click_editor $((px + 15)) $((py + ph / 2))
if wait_region same preset.0 preset.back "$px" "$py" "$pw" "$ph"; then pass "the previous-preset arrow brings the first preset back"; else fail "the previous-preset arrow does not bring the first preset back"; fi
press_keys Right
if wait_region changed preset.0 preset.key "$px" "$py" "$pw" "$ph"; then pass "the Right key steps the preset"; else fail "the Right key changes nothing"; fi

# UI SIZE: 100 % -> 125 %.
shot size.100
click_rect_centre $(scaled_rect "${ui_size_rect[@]}")
if wait_for editor_size_is 1400 557; then pass "UI SIZE enlarges the editor to 1400 x 557"; else fail "UI SIZE leaves the editor at ${ed_w} x ${ed_h}"; fi
shot size.125
[ "$(pixels_differing size.100 size.125)" -gt 1000 ] || fail "the window looks the same after UI SIZE"

# Theme through the settings menu (first item): Light artwork and the Light aspect at 125 %.
if choose_setting 1 && wait_for editor_size_is 1400 490; then pass "the theme switch gives the Light editor at 1400 x 490"; else fail "the theme switch leaves the editor at ${ed_w} x ${ed_h}"; fi
use_layout 1536 538
light_brightness=$(editor_brightness)
if [ "${light_brightness:-0}" -gt $((dark_brightness + 20)) ]; then pass "Light is brighter ($light_brightness % against $dark_brightness %)"; else fail "the theme switch does not change the artwork ($light_brightness % against $dark_brightness %)"; fi

# What the restarted program must show again: the knobs and readouts of the second preset (the
# state holds the values, not the preset's name), slot B, Light at 125 % and no ember ring.
light_knobs_rect=(110 120 1290 215)
light_ab_rect=(1102 25 70 33)
read -r lkx lky lkw lkh <<<"$(scaled_rect "${light_knobs_rect[@]}")"
read -r lax lay law lah <<<"$(scaled_rect "${light_ab_rect[@]}")"
wait_region_still before.knobs "$lkx" "$lky" "$lkw" "$lkh"
wait_region_still before.ab "$lax" "$lay" "$law" "$lah"
shot light

# Quit through the close button of the title bar (JUCE places it one quarter button width in
# from the right end of the title bar; the button is 7/8 of the bar high and as wide).
button_w=$((title_bar - title_bar / 8))
xdotool mousemove --window "$win" $((win_w - border - button_w / 4 - button_w / 2)) $((border + title_bar / 2)) click 1
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
if wait_for exited; then
    pass "the close button quits"
else
    # Stopped here, or the wait below would last until CTest's time limit.
    fail "the program did not quit"
    kill "$app_pid" 2>/dev/null
fi
wait "$app_pid" 2>/dev/null
app_pid=
if [ -s "$HOME/.config/Brimvale.settings" ]; then pass "settings file written"; else fail "no settings file in $HOME/.config"; fi

# Start again: the state comes back from the settings file.
if ! start_program; then
    fail "the program shows no window after the restart"
    exit 1
fi
if wait_for editor_size_is 1400 490; then pass "restart restores Light at 125 %"; else fail "restart shows ${ed_w} x ${ed_h}, not 1400 x 490"; fi
park_pointer
if wait_region same before.knobs after.knobs "$lkx" "$lky" "$lkw" "$lkh"; then pass "restart restores the knobs"; else fail "restart shows other knob settings"; fi
if wait_region same before.ab after.ab "$lax" "$lay" "$law" "$lah"; then pass "restart restores slot B"; else fail "restart shows another A/B state"; fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
