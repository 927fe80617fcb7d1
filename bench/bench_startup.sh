#!/usr/bin/env bash
# Start-up time of brivano_gui next to a minimal Qt Widgets program (startup_reference), measured
# in the same run: milliseconds from the kernel's start of the process to its first painted main
# window, reported by the probe both programs share (BRIVANO_STARTUP_PROBE). Once under Xvfb (xcb)
# and once under the offscreen platform; median of the runs, runs of the two programs alternating
# so that load from other work on the machine hits both alike. One uncounted run of each first
# warms the file and font caches.
# Every run has its own empty working folder, identity folder and lock folder: the user's settings
# stay untouched and a workbench the user has open does not turn the run into a silent second start.
# Usage: bench_startup.sh [build folder] [runs per program, default 7].
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-7}"
gui="$build/src/gui/brivano_gui"
ref="$build/bench/startup_reference"
for bin in "$gui" "$ref"; do
  if [ ! -x "$bin" ]; then
    echo "$(basename "$bin") fehlt in $build (zuerst bauen)"
    exit 1
  fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One run of $1; prints its startup_ms. Each run ends (or is killed) before the next starts.
one_run() {
  local bin="$1" dir
  dir="$(mktemp -d "$scratch/run.XXXXXX")"
  mkdir -m 700 "$dir/runtime"
  local line
  line="$(cd "$dir" && env BRIVANO_STARTUP_PROBE=1 BRIVANO_HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
      XDG_RUNTIME_DIR="$dir/runtime" timeout 60 "$bin" </dev/null 2>&1 >/dev/null | sed -n 's/^startup_ms=//p' || true)"
  rm -rf "$dir"
  if ! [[ "$line" =~ ^[0-9]+$ ]]; then
    echo "$(basename "$bin"): keine startup_ms-Zeile (Absturz, Zeitüberschreitung oder kein Fenster)" >&2
    return 1
  fi
  echo "$line"
}

# Runs both programs alternately on the current display; prints "gui <ms...>" and "ref <ms...>".
measure() {
  one_run "$gui" >/dev/null
  one_run "$ref" >/dev/null
  local g=() r=()
  for _ in $(seq "$runs"); do
    g+=("$(one_run "$gui")")
    r+=("$(one_run "$ref")")
  done
  echo "gui ${g[*]}"
  echo "ref ${r[*]}"
}

if [ "${BRIVANO_STARTUP_INNER:-}" = 1 ]; then
  measure
  exit 0
fi

report() {  # platform label, output of measure
  python3 - "$1" "$2" <<'PYTHON'
import statistics, sys
label, text = sys.argv[1], sys.argv[2]
runs = {line.split()[0]: [int(v) for v in line.split()[1:]] for line in text.splitlines() if line.strip()}
gui, ref = statistics.median(runs["gui"]), statistics.median(runs["ref"])
print(f"{label}: brivano_gui {gui:.0f} ms  (Qt-Minimalprogramm {ref:.0f} ms)  Faktor {gui / ref:.1f}x")
print(f"  Einzelwerte brivano_gui: {' '.join(map(str, runs['gui']))}")
print(f"  Einzelwerte Referenz:    {' '.join(map(str, runs['ref']))}")
PYTHON
}

if command -v xvfb-run >/dev/null; then
  xcb="$(BRIVANO_STARTUP_INNER=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$build" "$runs")"
  report "Start bis erstes Bild, Xvfb (xcb)" "$xcb"
else
  echo "xvfb-run fehlt: Messung unter Xvfb übersprungen"
fi
offscreen="$(BRIVANO_STARTUP_INNER=1 QT_QPA_PLATFORM=offscreen bash "$0" "$build" "$runs")"
report "Start bis erstes Bild, offscreen" "$offscreen"
