#!/usr/bin/env bash
# The preview on the event loop with 5,000,000 rows: refresh on a miss (<= 60 ms) and a hit
# (<= 20 ms), the newest period (<= 0.5 s), show_preview with 10,000 categories x 1,000 periods
# (<= 100 ms), a redraw of both canvases in 3D with 20 bars (<= 5 ms) and the mean animation step
# at speed 10 (<= 25 ms); the reference is the same preview built on the event loop, same run.
# Usage: bench_preview_gui.sh [build folder].
set -euo pipefail
build="${1:-build}"
bin="$build/bench/bench_preview_gui"
if [ ! -x "$bin" ]; then
  echo "bench_preview_gui fehlt in $build (zuerst bauen)"
  exit 1
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
QT_LOGGING_RULES="qt.qpa.*=false" "$bin" >"$out"
python3 - "$out" <<'PYTHON'
import sys
f = dict(line.split() for line in open(sys.argv[1]) if line.strip())
v = {k: float(x) for k, x in f.items()}
ref = v["reference_ms"]
def line(text, key, goal):
    ok = "ok" if v[key] <= goal else "VERFEHLT"
    print(f"{text}: {v[key]:.1f} ms  [Ziel <= {goal} ms: {ok}]; Aufbau auf der Ereignisschleife {ref:.0f} ms -> {ref / max(v[key], 0.01):.0f}x kürzer blockiert")
line("refresh_charts, erster Fehlgriff nach dem Laden (baut die Spalten-IDs)", "first_miss_ms", 60)
line("refresh_charts, Fehlgriff", "miss_ms", 60)
line("refresh_charts, Cache-Treffer", "hit_ms", 20)
line("neuester Zeitpunkt sichtbar", "newest_ms", 500)
for text, key, goal in (("show_preview, 10.000 Kategorien x 1.000 Perioden", "show_ms", 100),
                        ("Neuzeichnen beider Flächen, 3D, 20 Balken", "redraw_ms", 5),
                        ("mittlerer Animationsschritt bei Tempo 10", "step_ms", 25)):
    print(f"{text}: {v[key]:.1f} ms  [Ziel <= {goal} ms: {'ok' if v[key] <= goal else 'VERFEHLT'}]")
PYTHON
