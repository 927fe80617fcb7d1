#!/usr/bin/env bash
# The preview pipeline on 5 million rows, 2,000 categories and 1,000 periods, with a value factor
# active: the full build against build_snapshot_data on the same rows (goal <= 1.3x), the newest
# period shown after the request (goal <= 0.5 s) and the memory a refresh adds at its peak (RSS
# growth, goal <= 1.2x the memory of the loaded source; a copy of the rows alone would be about
# 1x). Usage: bench_preview.sh [build folder].
set -euo pipefail
build="${1:-build}"
bin="$build/bench/bench_preview"
if [ ! -x "$bin" ]; then
  echo "bench_preview fehlt in $build (zuerst bauen)"
  exit 1
fi
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c 0); fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"${pin[@]}" "$bin" >"$out"

python3 - "$out" <<'PYTHON'
import sys
v = {k: float(x) for k, x in (line.split() for line in open(sys.argv[1]))}
def verdict(ok): return "ok" if ok else "VERFEHLT"
ratio = v["pipeline_full_build_s"] / v["reference_build_s"]
print(f"Zeilen: {int(v['rows'])}, Quelle im Speicher: {v['source_mb']:.0f} MB")
print(f"Vollaufbau (Faktor 1000 beim Lesen): {v['pipeline_full_build_s']:.3f} s; build_snapshot_data "
      f"{v['reference_build_s']:.3f} s -> {ratio:.2f}x  [Ziel <= 1.3x: {verdict(ratio <= 1.3)}]")
print(f"  zum Vergleich build_snapshot_data mit Faktor beim Lesen (ohne Workbench): {v['core_factor_build_s']:.3f} s")
print(f"Sortieren/Interpolation: {v['sort_interpolate_s']:.3f} s")
print(f"Neuester Zeitraum sichtbar nach {v['quick_s']:.3f} s  [Ziel <= 0.5 s: {verdict(v['quick_s'] <= 0.5)}]")
print(f"Erste Aktualisierung: Filter {v['first_refresh_filter_s']:.3f} s (baut die Kategorie-IDs), "
      f"neuester Zeitraum {v['first_refresh_quick_s']:.3f} s, Vollaufbau {v['first_refresh_full_build_s']:.3f} s, "
      f"Sortieren/Interpolation {v['first_refresh_sort_interpolate_s']:.3f} s")
growth = v["refresh_peak_mb"] / v["source_mb"]
print(f"Speicher: Aktualisierung +{v['refresh_peak_mb']:.0f} MB an der Spitze (davon Filter {v['filter_peak_mb']:.0f} MB) "
      f"bei {v['source_mb']:.0f} MB Quelle -> {growth:.2f}x der Quelle  [Ziel <= 1.2x: {verdict(growth <= 1.2)}]")
PYTHON
