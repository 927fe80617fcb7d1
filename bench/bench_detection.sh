#!/usr/bin/env bash
# Field detection on generated wide tables (2000 rows): inspect_source on 1000 columns against its
# goal, and on 200 columns next to the walk over every triple (the reference, measured in the same
# run on the same table) as a ratio. Peak memory is the resident-set growth during one call.
# Usage: bench_detection.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_detection

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(run):
    return run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
wide = runs["BM_inspect_source/1000"]
ok = ms(wide) <= 1000 and wide["peak_mb"] <= 100
print(f"inspect_source, 1000 Spalten: {ms(wide):.0f} ms, Speicherspitze +{wide['peak_mb']:.1f} MB  "
      f"[Ziel <= 1000 ms und <= 100 MB: {'ok' if ok else 'VERFEHLT'}]")
new, old = runs["BM_inspect_source/200"], runs["BM_rank_every_triple/200"]
print(f"200 Spalten: inspect_source {ms(new):.0f} ms (+{new['peak_mb']:.1f} MB), alle Tripel bilden {ms(old):.0f} ms "
      f"(+{old['peak_mb']:.1f} MB)  -> {ms(old) / ms(new):.1f}x schneller")
PYTHON
