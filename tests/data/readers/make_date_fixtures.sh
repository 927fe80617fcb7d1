#!/usr/bin/env bash
# Makes the workbooks with date cells of this folder and the CSV holding the same data. Run once by
# hand; the results are committed. Needs python3-openpyxl and LibreOffice (libreoffice-calc-nogui).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The data: one poll value per party and New Year's Day (so that a serial number read as text
# would look like a year), the moment it was taken (one with a fraction of a second) and a time of
# day. dates.csv holds the texts a CSV export gives for them.
$PY - "$work" <<'PYEOF'
import csv, datetime, sys
from openpyxl import Workbook
from openpyxl.utils.datetime import CALENDAR_MAC_1904

work = sys.argv[1]
parties = [("SPD", 25.5), ("CDU", 30.0), ("Grüne", 12.25)]
rows = []
for i, year in enumerate(range(2015, 2019)):
    for j, (party, base) in enumerate(parties):
        taken = datetime.datetime(year, 1, 1, 13, 45, 0) if j == 0 else datetime.datetime(year, 1, 2 + j)
        if year == 2016 and j == 0:
            taken = datetime.datetime(2016, 1, 1, 13, 45, 0, 600000)  # rounds to 13:45:01
        rows.append([datetime.date(year, 1, 1), party, base + i, taken, datetime.time(8 + j, 30)])

def text(value):
    if isinstance(value, datetime.datetime):
        seconds = round(value.microsecond / 1e6)
        value = value.replace(microsecond=0) + datetime.timedelta(seconds=seconds)
        return value.strftime("%Y-%m-%d") + ("" if value.time() == datetime.time(0) else value.strftime(" %H:%M:%S"))
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, datetime.time):
        return value.strftime("%H:%M:%S")
    if isinstance(value, float):
        return repr(value).removesuffix(".0")
    return str(value)

header = ["Datum", "Partei", "Prozent", "Erhoben", "Uhrzeit"]
with open("dates.csv", "w", newline="", encoding="utf-8") as f:
    out = csv.writer(f, delimiter=";", lineterminator="\n")
    out.writerow(header)
    for row in rows:
        out.writerow([text(v) for v in row])

def workbook(epoch=None):
    wb = Workbook()
    if epoch:
        wb.epoch = epoch
    ws = wb.active
    ws.title = "Umfrage"
    ws.append(header)
    for row in rows:
        ws.append(row)
    for cell in ws["D"][1:]:
        cell.number_format = "yyyy-mm-dd hh:mm:ss"
    return wb

workbook().save("dates_openpyxl.xlsx")
workbook(CALENDAR_MAC_1904).save("dates_1904_openpyxl.xlsx")
workbook().save(work + "/dates_calc.xlsx")
PYEOF
(cd "$work" && soffice --headless --norestore --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir lo dates_calc.xlsx >/dev/null \
  && soffice --headless --norestore --convert-to ods --outdir lo dates_calc.xlsx >/dev/null)
cp "$work/lo/dates_calc.xlsx" dates_libreoffice.xlsx
cp "$work/lo/dates_calc.ods" dates_libreoffice.ods
ls -l dates*
