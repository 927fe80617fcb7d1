#!/usr/bin/env bash
# Data core figures, each next to the pure-Python reference (core_reference.py) measured in the same
# run on the same files: build_snapshot_data over 2 million rows (sum, no accumulation),
# inspect_source over a 40-column table, and to_number / normalize_period per call.
# Usage: bench_core.sh [build folder]. Both sides run pinned to one core when taskset exists.
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
bin="$build/bench/bench_core"
if [ ! -x "$bin" ]; then
  echo "bench_core fehlt in $build (zuerst bauen)"
  exit 1
fi
data="${BRIVANO_BENCH_DATA:-$build/bench-data}"
python3 "$here/core_data.py" "$data"

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c 0); fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

BRIVANO_BENCH_DATA="$data" "${pin[@]}" "$bin" --benchmark_format=json --benchmark_out="$out" \
  --benchmark_out_format=json >/dev/null
py_snapshot="$("${pin[@]}" python3 "$here/core_reference.py" snapshot "$data/long.csv")"
py_inspect="$("${pin[@]}" python3 "$here/core_reference.py" inspect "$data/wide.csv")"
py_calls="$("${pin[@]}" python3 "$here/core_reference.py" calls)"

python3 - "$out" <<PYTHON
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def field(text, name):
    for line in text.splitlines():
        if line.startswith(name + " "):
            return float(line.split()[1])
    raise SystemExit(f"missing {name} in Python output")
py_snapshot = """$py_snapshot"""
py_inspect = """$py_inspect"""
py_calls = """$py_calls"""

def ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["cpu_time"] * scale

snap = runs["BM_build_snapshot_data"]
rows = snap["rows_per_second"]
py_rows = field(py_snapshot, "rows_per_second")
ratio = rows / py_rows
print(f"build_snapshot_data: {rows / 1e6:.2f} M rows/s  (Python {py_rows / 1e6:.3f} M rows/s)  "
      f"ratio {ratio:.1f}x  [goal >= 4 M rows/s and >= 40x: {'ok' if rows >= 4e6 and ratio >= 40 else 'VERFEHLT'}]")
for line in py_snapshot.splitlines():
    if line.startswith("result"):
        print(f"  same result: Python {line[7:]}; C++ periods={int(snap['periods'])} "
              f"categories={int(snap['categories'])} sum={snap['checksum']:.6f}")

inspect = ms(runs["BM_inspect_source"])
py_inspect_ms = field(py_inspect, "inspect_ms")
print(f"inspect_source (40 columns): {inspect:.1f} ms  (Python {py_inspect_ms:.1f} ms)  ratio {py_inspect_ms / inspect:.1f}x  "
      f"[goal < 100 ms: {'ok' if inspect < 100 else 'VERFEHLT'}]")

for name in ("to_number", "normalize_period"):
    ns = 1e9 / runs["BM_" + name]["items_per_second"]
    py_ns = field(py_calls, name + "_ns")
    print(f"{name}: {ns:.1f} ns/call  (Python {py_ns:.1f} ns/call)  ratio {py_ns / ns:.1f}x")
PYTHON
