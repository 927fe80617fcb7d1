#!/usr/bin/env bash
# Opening each settings section with 3,000 font families and 50,000 filter values against the goal
# of 150 ms, next to a window that fills its choice boxes with copies of the same lists (same run).
# Usage: bench_settings_window.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
export QT_LOGGING_RULES="qt.qpa.*=false"
run_benchmark bench_settings_window

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    if run.get("error_occurred"):
        sys.exit(f"{run['name']}: {run.get('error_message')}")
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
naive = next(r for n, r in runs.items() if n.startswith("BM_open_section_naive"))
for name, run in runs.items():
    if not name.startswith("BM_open_section/"):
        continue
    section = name.split("/")[1]
    print(f"Abschnitt {section}: {ms(run):.1f} ms  [Ziel <= 150 ms: {'ok' if ms(run) <= 150 else 'VERFEHLT'}]; "
          f"mit kopierten Listen {ms(naive):.1f} ms -> {ms(naive) / ms(run):.1f}x schneller")
PYTHON
