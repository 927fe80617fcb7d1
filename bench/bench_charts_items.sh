#!/usr/bin/env bash
# Chart items and colours over a generated run of 10,000 categories and 1,000 periods:
# fixed_top_labels against its goal of 30 ms, color_map_for_labels on 10,000 labels against 50 ms,
# each next to the plain label-keyed way of doing the same work (measured in the same run) as a ratio.
# Usage: bench_charts_items.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_charts_items

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    if run.get("error_occurred"):
        sys.exit(f"{run['name']}: {run.get('error_message')}")
    return run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
for name, what, goal in (("BM_fixed_top_labels", "fixed_top_labels, 10.000 Kategorien x 1.000 Perioden", 30),
                         ("BM_color_map_for_labels", "color_map_for_labels, 10.000 Labels", 50)):
    new, old = runs[name], runs[name + "_naive"]
    print(f"{what}: {ms(new):.1f} ms  [Ziel <= {goal} ms: {'ok' if ms(new) <= goal else 'VERFEHLT'}]; "
          f"einfacher Weg {ms(old):.1f} ms -> {ms(old) / ms(new):.1f}x schneller")
PYTHON
