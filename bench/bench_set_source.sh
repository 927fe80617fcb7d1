#!/usr/bin/env bash
# Installing a loaded source of 5,000,000 rows x 20 fields on the event loop (_set_source) against
# its goal of 150 ms, next to one plain pass over the table's cells (measured in the same run).
# Usage: bench_set_source.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
export QT_LOGGING_RULES="qt.qpa.*=false"
run_benchmark bench_set_source

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/iterations")[0].split("/real_time")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    if run.get("error_occurred"):
        sys.exit(f"{run['name']}: {run.get('error_message')}")
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
new, old = runs["BM_set_source"], runs["BM_set_source_naive"]
print(f"_set_source, 5.000.000 Zeilen x 20 Felder: {ms(new):.1f} ms  [Ziel <= 150 ms: "
      f"{'ok' if ms(new) <= 150 else 'VERFEHLT'}]; ein Durchlauf über alle Zellen {ms(old):.1f} ms "
      f"-> {ms(old) / ms(new):.1f}x schneller")
PYTHON
