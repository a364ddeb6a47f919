#!/usr/bin/env bash
# Drives the client on a virtual display with a window manager and saves screenshots read from
# the display's own framebuffer.
#   scripts/drive.sh OUTDIR [client arguments] < SCRIPT
# SCRIPT lines, as ../shared/tools/xdrive takes them:
#   wait SECONDS | shot NAME | type TEXT | key KEYS... | click X Y | dclick X Y | windows
# Why not the root window image: Xvfb's GetImage answers black for a dialog lying wholly inside
# the area of the window under it, while the framebuffer holds the painted dialog; screenshots
# taken with xwd (as xdrive takes them) then show such edit windows and message boxes as black
# rectangles although the user sees them painted.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?output folder}; shift
mkdir -p "$out"
fb=$(mktemp -d)
disp=""
for n in $(seq 130 160); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=":$n"; break; }; done
Xvfb "$disp" -screen 0 1280x800x24 -fbdir "$fb" -nolisten tcp >/dev/null 2>&1 & xpid=$!
up=0
for i in $(seq 50); do xdpyinfo -display "$disp" >/dev/null 2>&1 && { up=1; break; }; sleep 0.1; done
[ $up = 1 ] || { echo "drive: the virtual display $disp did not start" >&2; exit 1; }
export DISPLAY=$disp QT_QPA_PLATFORM=xcb
wmpid=""
if command -v openbox >/dev/null; then openbox --sm-disable >/dev/null 2>&1 & wmpid=$!; sleep 0.5; fi
"$root/build/plenor-erp" "$@" >"$out/client.log" 2>&1 & cpid=$!
trap 'kill $cpid $wmpid $xpid 2>/dev/null; rm -rf "$fb"' EXIT
sleep 1
newest() { xdotool search --onlyvisible --name '.' 2>/dev/null | tail -1; }
while IFS= read -r line || [ -n "$line" ]; do
  set -- $line
  [ $# -gt 0 ] || continue
  case "$1" in
    \#*) ;;
    wait) sleep "$2" ;;
    shot) convert "xwd:$fb/Xvfb_screen0" "$out/$2.png" && echo "drive: $out/$2.png" ;;
    type) w=$(newest); [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null; xdotool type --delay 60 -- "${line#type }" ;;
    key) w=$(newest); [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null; shift; xdotool key --delay 80 "$@" ;;
    click) xdotool mousemove "$2" "$3" click 1 ;;
    dclick) xdotool mousemove "$2" "$3" click --repeat 2 1 ;;
    windows) for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
               eval "$(xdotool getwindowgeometry --shell "$w")"
               echo "window $w [$X,$Y ${WIDTH}x$HEIGHT] $(xdotool getwindowname "$w")"; done ;;
    *) echo "drive: unknown line: $line" >&2 ;;
  esac
  kill -0 $cpid 2>/dev/null || { echo "drive: client exited"; break; }
done
