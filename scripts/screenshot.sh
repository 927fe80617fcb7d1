#!/usr/bin/env bash
# Screenshot of the whole screen a few seconds after brivano_gui started on a fresh Xvfb display.
# Usage: screenshot.sh OUT.png [VAR=value ...]
# The program runs with its own empty working folder (BRIVANO_HOME), identity folder and lock
# folder unless the extra variables name others, so the user's settings stay untouched and an
# open workbench does not make this start a silent second instance. The extra variables are set
# for the program only, after those defaults. Xvfb has no window manager, so there are no title
# bars: the script prints the titles of the visible top-level windows, topmost first.
# Environment: BRIVANO_BUILD (build folder, default build), SHOT_WAIT (seconds, default 3).
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "Aufruf: $0 AUSGABE.png [VARIABLE=Wert ...]" >&2
  exit 2
fi
out="$(realpath -m "$1")"
shift
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIVANO_BUILD:-$here/build}"
gui="$(realpath -m "$build")/src/gui/brivano_gui"
if [ ! -x "$gui" ]; then
  echo "brivano_gui fehlt in $build (zuerst bauen)" >&2
  exit 1
fi
for setting in "$@"; do
  if ! [[ "$setting" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; then
    echo "Keine Umgebungsvariable (VARIABLE=Wert): $setting" >&2
    exit 2
  fi
done
command -v xvfb-run >/dev/null && command -v import >/dev/null || {
  echo "xvfb-run und import (ImageMagick) werden gebraucht" >&2
  exit 1
}
mkdir -p "$(dirname "$out")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"

# Runs on the Xvfb display: start, wait, shoot, list the windows, end the program.
inner="$scratch/inner.sh"
cat >"$inner" <<'INNER'
set -uo pipefail
out="$1" gui="$2" scratch="$3" wait="$4"
shift 4
env QT_QPA_PLATFORM=xcb BRIVANO_HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
  XDG_RUNTIME_DIR="$scratch/runtime" "$@" "$gui" </dev/null >"$scratch/gui.log" 2>&1 &
pid=$!
sleep "$wait"
status=0
if ! kill -0 "$pid" 2>/dev/null; then
  echo "brivano_gui lief nach $wait s nicht mehr; Ausgabe:" >&2
  cat "$scratch/gui.log" >&2
  status=1
fi
import -window root "$out" || status=1
# xwininfo lists the children of the root window topmost first.
echo "Sichtbare Fenster, oberstes zuerst:"
xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": (\(.*\)) *\([0-9x+-]*\) *\([0-9+-]*\)$/\1 "\2" \4/p' |
  while read -r id rest; do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then echo "  $rest"; fi
  done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
INNER

xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out" "$gui" "$scratch" "${SHOT_WAIT:-3}" "$@"
echo "Bild: $out"
