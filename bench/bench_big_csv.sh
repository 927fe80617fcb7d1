#!/usr/bin/env bash
# Big delimited text: peak resident memory of `brivano_export inspect FILE --json` as a ratio to the
# file size, against Python's csv module on the same file in the same run.
# Usage: bench_big_csv.sh <build folder> [size in MB]
#
# Three files, made in a temporary folder that is deleted at the end:
#   - one line of very many short fields (a header with hundreds of millions of names): every
#     field is a column, so this is the line that asks a reader for the most memory per byte;
#   - one line of a few header fields whose last field runs to the end of the file;
#   - ordinary text: a header and short lines of five fields.
# What must show: a huge single line is refused with a German message, or read within twice its
# size. Every program runs under the same address-space cap (BIG_CSV_CAP_MB, default six times
# the file size, at least 2 GB), so that a runaway reader ends in its own failure instead of taking the shared
# machine's memory; the reader's budget sees that cap as well.
# Python's reference is the csv module keeping every row (the same work as the reader, which holds
# the table) and, for the time, counting rows without keeping them.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
exe="$build/src/cli/brivano_export"
[ -x "$exe" ] || exe="$(find "$build" -name brivano_export -type f -perm -u+x | head -n 1)"
[ -x "$exe" ] || { echo "brivano_export fehlt in $build"; exit 1; }
PY=/usr/bin/python3

tmp_root="${TMPDIR:-/tmp}"
free_mb=$(df -Pm "$tmp_root" | awk 'NR == 2 { print $4 }')
# Three files and a margin; with less than 5 GB free the files shrink to 300 MB.
size_mb="${2:-$([ "$free_mb" -ge 5120 ] && echo 1000 || echo 300)}"
if [ $((size_mb * 3 + 512)) -gt "$free_mb" ]; then
  echo "Zu wenig Platz in $tmp_root: $free_mb MB frei, nötig $((size_mb * 3 + 512)) MB."
  exit 1
fi
cap_mb="${BIG_CSV_CAP_MB:-$((size_mb * 6 > 2048 ? size_mb * 6 : 2048))}"
work="$(mktemp -d "$tmp_root/brivano_big_csv.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "Dateien je $size_mb MB in $work ($free_mb MB frei), Adressraum je Programm höchstens $cap_mb MB"

"$PY" - "$work" "$size_mb" <<'PYEOF'
import os, sys
work, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
chunk_mb = 8 * 1000 * 1000

def fill(path, head, unit, tail):
    with open(path, "wb") as f:
        f.write(head)
        left = size - len(head) - len(tail)
        block = unit * (chunk_mb // len(unit))
        while left > 0:
            piece = block if left >= len(block) else unit * (left // len(unit) + 1)
            f.write(piece[:left])
            left -= min(left, len(piece))
        f.write(tail)

# Fields "a" to "z" with commas: a header of size/2 names.
fill(os.path.join(work, "eine_zeile_viele_felder.csv"), b"", b"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z,", b"z\n")
fill(os.path.join(work, "eine_zeile_langes_feld.csv"), b"Datum,Partei,", b"Prozentwerte ohne Ende ", b"\n")
# Ordinary lines of five fields, ending on a whole line.
parteien = [b"SPD", b"CDU/CSU", b"Gr\xc3\xbcne", b"FDP", b"AfD", b"Die Linke", b"BSW", b"Sonstige"]
lines = []
for i in range(4000):
    lines.append(b"%04d-%02d-01;Land %d;Institut %d;%s;%d,%d\n" % (2000 + i % 25, 1 + i % 12, i % 16, i % 37,
                                                                   parteien[i % 8], i % 45, i % 10))
block = b"".join(lines)
with open(os.path.join(work, "normal.csv"), "wb") as f:
    f.write(b"Datum;Bundesland;Institut;Partei;Prozent\n")
    left = size
    while left > len(block):
        f.write(block)
        left -= len(block)
    f.write(block[:block.rfind(b"\n", 0, left) + 1])
PYEOF

python_keep='
import csv, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline="", encoding="utf-8", errors="replace") as f:
    dialect = csv.Sniffer().sniff(f.read(8192), ",;\t|")
    f.seek(0)
    rows = list(csv.reader(f, dialect))
    print(len(rows), "Zeilen")
'
python_count='
import csv, sys
csv.field_size_limit(sys.maxsize)
n = 0
with open(sys.argv[1], newline="", encoding="utf-8", errors="replace") as f:
    dialect = csv.Sniffer().sniff(f.read(8192), ",;\t|")
    f.seek(0)
    for row in csv.reader(f, dialect):
        n += 1
print(n, "Zeilen")
'

# Runs a command under the cap; prints "<peak KB> <seconds> <exit status>" and keeps its output.
measure() {
  local out="$1"; shift
  local status=0
  ( ulimit -v $((cap_mb * 1024)); /usr/bin/time -v -o "$out.time" "$@" ) >"$out" 2>"$out.err" || status=$?
  local kb sec
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p' "$out.time")
  sec=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): \(.*\)/\1/p' "$out.time" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  echo "${kb:-0} ${sec:-0} $status"
}

# The output's start, or on failure the program's last message (not the lines of a traceback).
what_happened() {
  local out="$1" status="$2"
  if [ "$status" -eq 0 ]; then
    tr -d '\n' <"$out" | cut -c1-100
  else
    grep -v '^[[:space:]]' "$out.err" | tail -n 1 | cut -c1-160
  fi
}

ratio() { "$PY" -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print('%.2f' % (a / b) if b else '-')" "$1" "$2"; }

for name in eine_zeile_viele_felder eine_zeile_langes_feld normal; do
  file="$work/$name.csv"
  bytes=$(stat -c %s "$file")
  file_kb=$((bytes / 1024))
  echo
  echo "== $name.csv ($((bytes / 1000000)) MB)"
  read -r b_kb b_sec b_status < <(measure "$work/out.brivano" "$exe" inspect "$file" --json)
  read -r k_kb k_sec k_status < <(measure "$work/out.keep" "$PY" -c "$python_keep" "$file")
  read -r c_kb c_sec c_status < <(measure "$work/out.count" "$PY" -c "$python_count" "$file")
  printf '  %-26s Spitze %7d MB = %5s x Datei, %7.1f s, Status %d: %s\n' "brivano_export inspect" \
    $((b_kb / 1024)) "$(ratio "$b_kb" "$file_kb")" "$b_sec" "$b_status" "$(what_happened "$work/out.brivano" "$b_status")"
  printf '  %-26s Spitze %7d MB = %5s x Datei, %7.1f s, Status %d: %s\n' "python csv, Zeilen behalten" \
    $((k_kb / 1024)) "$(ratio "$k_kb" "$file_kb")" "$k_sec" "$k_status" "$(what_happened "$work/out.keep" "$k_status")"
  printf '  %-26s Spitze %7d MB = %5s x Datei, %7.1f s, Status %d: %s\n' "python csv, nur zählen" \
    $((c_kb / 1024)) "$(ratio "$c_kb" "$file_kb")" "$c_sec" "$c_status" "$(what_happened "$work/out.count" "$c_status")"
  echo "  Verhältnis brivano/python (behalten): Speicher $(ratio "$b_kb" "$k_kb"), Zeit $(ratio "$b_sec" "$k_sec");" \
       "brivano/python (zählen): Speicher $(ratio "$b_kb" "$c_kb"), Zeit $(ratio "$b_sec" "$c_sec")"
  [ "$name" = normal ] && continue
  if [ "$b_status" -ne 0 ] || [ "$((b_kb))" -le $((file_kb * 2)) ]; then
    echo "  Ziel erfüllt: abgelehnt oder höchstens doppelte Dateigröße"
  else
    echo "  Ziel verfehlt: gelesen mit mehr als der doppelten Dateigröße"
  fi
done
