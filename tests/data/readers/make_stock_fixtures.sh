#!/usr/bin/env bash
# Makes stocks.csv and stocks.xlsx: invented monthly closing prices of four shares from January 2000
# to March 2010 (123 months), the CSV with dates written as "Jan 1 2000", the workbook with date
# cells. Run once by hand; the results are committed. Needs python3-openpyxl.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PYEOF'
import csv, datetime, math
from openpyxl import Workbook

symbols = [("ALFA", 40.0), ("BETA", 25.0), ("GAMMA", 80.0), ("DELTA", 12.5)]
rows = []
for s, (symbol, base) in enumerate(symbols):
    for m in range(123):
        day = datetime.date(2000 + m // 12, 1 + m % 12, 1)
        price = round(base * (1 + 0.3 * math.sin(m / (7 + s))) + m * (s + 1) * 0.1, 2)
        rows.append((symbol, day, price))

with open("stocks.csv", "w", newline="", encoding="utf-8") as f:
    out = csv.writer(f, lineterminator="\n")
    out.writerow(["symbol", "date", "price"])
    for symbol, day, price in rows:
        out.writerow([symbol, day.strftime("%b ") + str(day.day) + day.strftime(" %Y"), repr(price)])

wb = Workbook()
ws = wb.active
ws.title = "stocks"
ws.append(["symbol", "date", "price"])
for symbol, day, price in rows:
    ws.append([symbol, day, price])
    ws.cell(row=ws.max_row, column=2).number_format = "yyyy-mm-dd"
wb.save("stocks.xlsx")
PYEOF
