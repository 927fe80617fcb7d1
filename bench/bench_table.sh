#!/usr/bin/env bash
# The data table on 5 million rows against its goals, each next to the straightforward way measured
# in the same run: opening a table window (<= 300 ms; QStandardItemModel with 100,000 rows), the
# first sort of a column (<= 3 s; full keys and a comparison sort), writing the table file
# (>= 1 million rows/s; a string per cell through a stream) and a move in the order editor with
# 10,000 labels (<= 5 ms; filling the list again).
# Usage: bench_table.sh [build folder].
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/run_benchmark.sh"
run_benchmark bench_table

python3 - "$out" <<'PYTHON'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(name):
    run = runs[name]
    if run.get("error_occurred"):
        sys.exit(f"{name}: {run.get('error_message')}")
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
def verdict(ok):
    return "ok" if ok else "VERFEHLT"
w, wr = ms("BM_table_window_open"), ms("BM_table_window_open_widget_items")
print(f"Tabellenfenster öffnen, 5.000.000 Zeilen: {w:.1f} ms [Ziel <= 300 ms: {verdict(w <= 300)}]; "
      f"QStandardItemModel mit 100.000 Zeilen {wr:.1f} ms -> {wr / w:.1f}x schneller bei 50x so vielen Zeilen")
for column in ("values", "codes"):
    s, sr = ms(f"BM_table_first_sort_{column}"), ms(f"BM_table_first_sort_{column}_naive")
    print(f"Erste Sortierung ({column}), 5.000.000 Zeilen: {s:.0f} ms [Ziel <= 3000 ms: {verdict(s <= 3000)}]; "
          f"naiv {sr:.0f} ms -> {sr / s:.1f}x schneller")
rate = runs["BM_table_write"]["rows_per_s"]
rate_ref = runs["BM_table_write_stream"]["rows_per_s"]
print(f"Tabelle schreiben: {rate / 1e6:.2f} Mio. Zeilen/s [Ziel >= 1: {verdict(rate >= 1e6)}]; "
      f"Stream je Zelle {rate_ref / 1e6:.2f} Mio. Zeilen/s -> {rate / rate_ref:.1f}x schneller")
m, mr = ms("BM_order_move"), ms("BM_order_move_refill")
print(f"Wertreihenfolge: ein Schritt bei 10.000 Werten {m:.3f} ms [Ziel <= 5 ms: {verdict(m <= 5)}]; "
      f"Liste neu füllen {mr:.1f} ms -> {mr / m:.1f}x schneller")
PYTHON
