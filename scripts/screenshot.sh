#!/usr/bin/env bash
# Starts the client on a virtual X display, waits for the login window and saves a screenshot.
#   screenshot.sh OUTDIR [client arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?output folder}; shift
mkdir -p "$out"
disp=""
for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=":$n"; break; }; done
Xvfb "$disp" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
trap 'kill $cpid $xpid 2>/dev/null || true' EXIT
up=0
for i in $(seq 50); do xdpyinfo -display "$disp" >/dev/null 2>&1 && { up=1; break; }; sleep 0.1; done
if [ $up = 0 ] || ! kill -0 $xpid 2>/dev/null; then
  echo "screenshot: the virtual display $disp did not start (is xvfb installed?)" >&2
  exit 1
fi
DISPLAY=$disp QT_QPA_PLATFORM=xcb "$root/build/plenor-erp" "$@" >"$out/client.log" 2>&1 & cpid=$!
sleep 3
xwd -root -silent -display "$disp" | convert xwd:- "$out/login.png"
echo "Screenshot: $out/login.png"
