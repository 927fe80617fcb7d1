#!/usr/bin/env bash
# format_value per call against its goal, next to a straightforward version of the same rules
# (the reference, measured in the same run on the same values) as a ratio.
# Usage: bench_charts_format.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_charts_format

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ns(run):
    return run["cpu_time"] * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
new, old = runs["BM_format_value"], runs["BM_format_value_naive"]
differences = int(runs["BM_same_texts"]["differences"])
ok = ns(new) <= 150 and differences == 0
print(f"format_value: {ns(new):.0f} ns pro Aufruf  [Ziel <= 150 ns: {'ok' if ok else 'VERFEHLT'}]")
print(f"einfache Fassung derselben Regeln: {ns(old):.0f} ns  -> {ns(old) / ns(new):.1f}x schneller"
      f"  (abweichende Texte: {differences})")
PYTHON
