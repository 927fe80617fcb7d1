#!/usr/bin/env bash
# Source readers against Python's csv module, pandas and openpyxl on the same generated files.
# Usage: bench_readers.sh <build folder>. The files are made once below <build>/bench-data.
# Times are the best of several runs (five of load_source, three of the Python readers, one each for
# the slow XLSX reads): other work on the machine only slows a run down. Peak memory is that of
# one load in a fresh process.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
bin="$build/bench/bench_readers"
PY=/usr/bin/python3   # Debian's Python with python3-pandas and python3-openpyxl
data="$build/bench-data"
mkdir -p "$data"
csv="$data/umfragen_lang.csv"
xlsx="$data/umfragen.xlsx"

if [ ! -f "$csv" ]; then
  echo "Erzeuge $csv ..."
  "$PY" - "$csv" <<'PYEOF'
import random, sys, datetime
random.seed(7)
laender = ["Baden-Württemberg", "Bayern", "Berlin", "Brandenburg", "Bremen", "Hamburg", "Hessen",
           "Mecklenburg-Vorpommern", "Niedersachsen", "Nordrhein-Westfalen", "Rheinland-Pfalz",
           "Saarland", "Sachsen", "Sachsen-Anhalt", "Schleswig-Holstein", "Thüringen"]
parteien = ["SPD", "CDU/CSU", "Grüne", "FDP", "AfD", "Die Linke", "BSW", "Freie Wähler", "Sonstige"]
start = datetime.date(2000, 1, 1)
with open(sys.argv[1], "w", encoding="utf-8-sig", newline="") as f:
    f.write("Datum;Bundesland;Institut;Partei;Prozent\r\n")
    lines = []
    for i in range(1_500_000):
        d = start + datetime.timedelta(days=i // 160)
        lines.append("%s;%s;Forschungsgruppe Wahlen %02d;%s;%d,%02d\r\n" % (d.isoformat(), laender[i % 16], i % 37,
                     parteien[(i // 16) % 9], random.randrange(0, 45), random.randrange(0, 100)))
        if len(lines) == 100_000:
            f.write("".join(lines)); lines = []
    f.write("".join(lines))
PYEOF
fi

if [ ! -f "$xlsx" ]; then
  echo "Erzeuge $xlsx ..."
  "$PY" - "$xlsx" <<'PYEOF'
import random, sys, datetime
from openpyxl import Workbook
random.seed(11)
wb = Workbook(write_only=True)
ws = wb.create_sheet("Umfragen")
ws.append(["Datum", "Bundesland", "Institut", "Partei", "Prozent", "Befragte"])
parteien = ["SPD", "CDU/CSU", "Grüne", "FDP", "AfD", "Die Linke", "BSW", "Freie Wähler", "Sonstige"]
start = datetime.date(2000, 1, 1)
for i in range(560_000):
    ws.append([start + datetime.timedelta(days=i // 160), "Land %d" % (i % 16), "Institut %d" % (i % 37),
               parteien[(i // 16) % 9], random.randrange(0, 4500) / 100, random.randrange(500, 3000)])
wb.save(sys.argv[1])
PYEOF
fi

mb() { "$PY" -c "import os,sys; print(os.path.getsize(sys.argv[1]) / 1e6)" "$1"; }
ratio() { "$PY" -c "import sys; print('%.1f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
rate() { "$PY" -c "import sys; print('%.1f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
seconds_of() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }

csv_mb=$(mb "$csv")
echo "CSV: $csv_mb MB"
# The load's time depends on whether the kernel grants huge pages for the table (about 0.07 s with,
# 0.10 s without, on the machine this was written on), which varies per process: best of three.
ours=""
for _ in 1 2 3; do
  out=$("$bin" "$csv" 5); echo "$out"
  t=$(echo "$out" | seconds_of)
  if [ -z "$ours" ] || "$PY" -c "import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)" "$t" "$ours"; then ours=$t; fi
done
rss_kb=$(/usr/bin/time -v "$bin" "$csv" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')

py_csv=$("$PY" - "$csv" <<'PYEOF'
import csv, sys, time
best = 1e9
for _ in range(3):
    t = time.perf_counter()
    with open(sys.argv[1], newline="", encoding="utf-8-sig", errors="replace") as f:
        sample = f.read(8192)
        f.seek(0)
        dialect = csv.Sniffer().sniff(sample, delimiters=",;\t|")
        rows = list(csv.DictReader(f, dialect=dialect))
    best = min(best, time.perf_counter() - t)
    del rows
print("%.4f" % best)
PYEOF
)
pandas=$("$PY" - "$csv" <<'PYEOF'
import sys, time
import pandas as pd
best = 1e9
for _ in range(3):
    t = time.perf_counter()
    frame = pd.read_csv(sys.argv[1], sep=";", dtype=str, encoding="utf-8-sig")
    best = min(best, time.perf_counter() - t)
    del frame
print("%.4f" % best)
PYEOF
)

rss_mb=$("$PY" -c "import sys; print('%.1f' % (int(sys.argv[1]) / 1024 * 1.048576))" "$rss_kb")
echo "load_source:          $ours s  ($(rate "$csv_mb" "$ours") MB/s)"
echo "csv.Sniffer+DictReader: $py_csv s  ($(rate "$csv_mb" "$py_csv") MB/s)  -> load_source $(ratio "$py_csv" "$ours")x schneller (Ziel >= 20x)"
echo "pandas.read_csv(str): $pandas s  ($(rate "$csv_mb" "$pandas") MB/s)  -> load_source $(ratio "$pandas" "$ours")x schneller (Ziel >= 10x)"
echo "Speicherspitze:       $rss_mb MB = $(ratio "$rss_mb" "$csv_mb")x Dateigröße (Ziel <= 2.5x)"

xlsx_mb=$(mb "$xlsx")
echo "XLSX: $xlsx_mb MB"
out=$("$bin" "$xlsx" 1); echo "$out"
ours_x=$(echo "$out" | seconds_of)
openpyxl=$("$PY" - "$xlsx" <<'PYEOF'
import sys, time
from openpyxl import load_workbook
t = time.perf_counter()
wb = load_workbook(sys.argv[1], read_only=True)
rows = [row for row in wb.worksheets[0].iter_rows(values_only=True)]
wb.close()
print("%.4f" % (time.perf_counter() - t))
PYEOF
)
echo "load_source:          $ours_x s  ($(rate "$xlsx_mb" "$ours_x") MB/s)"
echo "openpyxl read-only:   $openpyxl s  ($(rate "$xlsx_mb" "$openpyxl") MB/s)  -> load_source $(ratio "$openpyxl" "$ours_x")x schneller (Ziel >= 10x)"
