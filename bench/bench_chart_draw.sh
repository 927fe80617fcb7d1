#!/usr/bin/env bash
# One redraw of both preview canvases (layout and painting, 900x600, 20 bevelled bars) against
# its goal, next to the same picture drawn naively (colours handed out and fonts looked up again
# at every redraw), measured in the same run, as a ratio.
# Usage: bench_chart_draw.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_chart_draw

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    return run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
new, old, layout = runs["BM_chart_draw"], runs["BM_chart_draw_naive"], runs["BM_chart_layout_only"]
differences = int(runs["BM_same_pictures"]["differences"])
ok = ms(new) <= 5.0 and differences == 0
print(f"Kreis und Histogramm (3D, 20 Balken, 900x600) neu zeichnen: {ms(new):.2f} ms"
      f"  [Ziel <= 5 ms: {'ok' if ok else 'VERFEHLT'}]  davon Layout {ms(layout) * 1000:.0f} µs")
print(f"naiv (Farben und Schriften je Bild neu): {ms(old):.2f} ms  -> {ms(old) / ms(new):.1f}x schneller"
      f"  (abweichende Bilder: {differences})")
PYTHON
