#!/usr/bin/env bash
# The filter rules over a generated table of 5 million rows and 2,000 categories: building one
# column's ids (goal 400 ms, once per source and column), active_rows with all four rules after
# that (goal 40 ms) and filter_summary at a refresh (goal 1 ms), each next to the plain way that
# normalises every cell at every call (measured in the same run) as a ratio; also the summary's
# first call after a change of the chosen filter values. Usage: bench_filters.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_filters

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    if run.get("error_occurred"):
        sys.exit(f"{run['name']}: {run.get('error_message')}")
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
for name, what, goal in (("BM_build_column_ids", "Spalten-IDs bauen (einmal je Quelle und Spalte)", 400),
                         ("BM_active_rows", "active_rows, vier Regeln", 40),
                         ("BM_filter_summary", "filter_summary", 1)):
    new, old = runs[name], runs[name + "_naive"]
    print(f"{what}: {ms(new):.3f} ms  [Ziel <= {goal} ms: {'ok' if ms(new) <= goal else 'VERFEHLT'}]; "
          f"einfacher Weg {ms(old):.1f} ms -> {ms(old) / ms(new):.1f}x schneller")
changed = runs["BM_filter_summary_changed_filter"]
print(f"filter_summary nach geaenderter Auswahl (ein Durchlauf ueber die Zeilen): {ms(changed):.1f} ms")
PYTHON
