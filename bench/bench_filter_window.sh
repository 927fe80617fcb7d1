#!/usr/bin/env bash
# Refilling the filter value window with 100,000 values (search, model reset, selection of every
# tenth value shown again) against its goal of 50 ms, next to filling a QListWidget with the same
# 100,000 items (measured in the same run) as a ratio.
# Usage: bench_filter_window.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_filter_window

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/min_time")[0].split("/real_time")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    if run.get("error_occurred"):
        sys.exit(f"{run['name']}: {run.get('error_message')}")
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
new, old = runs["BM_filter_window_refill"], runs["BM_filter_window_refill_widget_items"]
print(f"Auswahlwerte-Fenster neu füllen, 100.000 Werte: {ms(new):.1f} ms  [Ziel <= 50 ms: "
      f"{'ok' if ms(new) <= 50 else 'VERFEHLT'}]; QListWidget mit 100.000 Einträgen {ms(old):.1f} ms "
      f"-> {ms(old) / ms(new):.1f}x schneller")
PYTHON
