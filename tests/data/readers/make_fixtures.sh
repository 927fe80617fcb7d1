#!/usr/bin/env bash
# Makes the reader fixtures of this folder with third-party writers. Run once by hand; the results
# are committed. Needs python3-openpyxl, sqlite3 and LibreOffice (Debian libreoffice-calc-nogui).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1. openpyxl.xlsx: written by openpyxl (two sheets, a date, a boolean, a formula without result).
$PY - <<'PYEOF'
import datetime
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Umfrage"
ws.append(["Datum", "Partei", "Prozent", "Notiz"])
ws.append([datetime.date(2024, 1, 15), "SPD", 25.5, "erste Welle"])
ws.append([datetime.date(2024, 2, 15), "CDU/CSU", 30, True])
ws.append([datetime.date(2024, 3, 15), "Grüne", 14.25, "=C3*2"])
ws["C6"] = 7  # row 5 is missing in the XML, row 6 holds only column C
second = wb.create_sheet("Zweites")
second.append(["Nicht", "gelesen"])
wb.save("openpyxl.xlsx")
PYEOF

# 2. Source for LibreOffice: texts with double blanks, a tab and a line break, a formula, a row
#    holding only its third cell, an empty row and a second sheet.
$PY - <<PYEOF
import datetime
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Umfrage"
ws.append(["Datum", "Partei", "Prozent", "Notiz"])
ws.append([datetime.date(2024, 1, 15), "SPD", 25.5, "zwei  Blanks"])
ws.append([None, None, 30, None])
ws.append([datetime.date(2024, 3, 15), "Grüne", "=C2+C3", "Spalte\tTab"])
ws.append([])
ws.append([datetime.date(2024, 4, 15), "FDP", 5, "Zeile 1\nZeile 2"])
second = wb.create_sheet("Zweites")
second.append(["Jahr", "Wert"])
second.append([2023, 1.5])
wb.save("$work/calc_source.xlsx")
PYEOF
(cd "$work" && soffice --headless --norestore --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir lo calc_source.xlsx >/dev/null \
  && soffice --headless --norestore --convert-to ods --outdir lo calc_source.xlsx >/dev/null)
cp "$work/lo/calc_source.xlsx" libreoffice.xlsx
cp "$work/lo/calc_source.ods" libreoffice.ods

# 3. SQLite databases made with the sqlite3 tool.
rm -f polls.sqlite types.sqlite empty.sqlite
sqlite3 polls.sqlite <<'SQL'
create table a_raw (datum text, partei text, prozent real);
insert into a_raw values ('2024-01-15', 'SPD', 25.5), ('2024-02-15', 'CDU', 30.0);
create table poll_values (datum text, partei text, prozent real);
insert into poll_values select * from a_raw;
create view v_poll_values as select datum, partei, prozent from poll_values;
create table leer (x integer);
SQL
sqlite3 types.sqlite <<'SQL'
create table "Werte ""2024""" (i integer, r real, t text, b blob, n);
insert into "Werte ""2024""" values (42, 2.5, 'Grüne', x'00ff10', null);
insert into "Werte ""2024""" values (-7, 1e300, '', x'', null);
create view doppelt as select 1 as a, 2 as b, 3 as a;
SQL
sqlite3 empty.sqlite 'pragma user_version = 1; vacuum;'
ls -l
