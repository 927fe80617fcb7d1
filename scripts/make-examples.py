#!/usr/bin/python3
"""Writes the example tables in examples/: invented data, reproducible (fixed seed), small.

    /usr/bin/python3 scripts/make-examples.py [FOLDER]   (Debian python3-openpyxl)

windparks.csv   semicolon-separated, German numbers ("12.345,6"), one row per year and park
vereine.xlsx    one sheet, members per sport and year
bibliothek.sqlite  loans per month, genre and district (a filter column), and a yearly view
"""
import csv
import io
import random
import sqlite3
import sys
from pathlib import Path

import openpyxl

OUT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "examples"


def german(value, decimals=1):
    """1234.5 -> "1.234,5": point as grouping mark, comma as decimal sign."""
    text = f"{value:,.{decimals}f}"
    return text.replace(",", "\x00").replace(".", ",").replace("\x00", ".")


def race(rng, names, steps, start, growth, noise):
    """Random walks with their own trend each, so that the ranks change now and then."""
    series = {}
    for name in names:
        value = start * rng.uniform(0.4, 1.6)
        trend = rng.uniform(*growth)
        values = []
        for _ in range(steps):
            value = max(0.0, value * (1 + trend + rng.gauss(0, noise)))
            values.append(value)
        series[name] = values
    return series


def windparks(rng):
    parks = ["Nordheide", "Küstenwind Ost", "Hochmoor", "Weserbogen", "Altmarkfeld", "Eifelkamm",
             "Ostseeblick", "Rhönhöhe", "Sandtal", "Mühlenberg"]
    years = list(range(2005, 2025))
    series = race(rng, parks, len(years), 9000.0, (0.02, 0.16), 0.06)
    buffer = io.StringIO(newline="")
    writer = csv.writer(buffer, delimiter=";", lineterminator="\r\n")
    writer.writerow(["Jahr", "Windpark", "Erzeugung MWh"])
    for i, year in enumerate(years):
        for park in parks:
            writer.writerow([year, park, german(series[park][i])])
    (OUT / "windparks.csv").write_text(buffer.getvalue(), encoding="utf-8-sig")


def vereine(rng):
    sports = ["Fußball", "Turnen", "Tennis", "Schwimmen", "Handball", "Leichtathletik", "Tischtennis",
              "Volleyball", "Reiten", "Klettern", "Basketball", "Badminton"]
    years = list(range(2010, 2025))
    series = race(rng, sports, len(years), 1500.0, (-0.04, 0.12), 0.05)
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Mitglieder"
    sheet.append(["Jahr", "Sportart", "Mitglieder"])
    for i, year in enumerate(years):
        for sport in sports:
            sheet.append([year, sport, round(series[sport][i])])
    book.properties.creator = "Brivano Kavunde"
    # Fixed times keep the file byte-stable between runs.
    import datetime
    stamp = datetime.datetime(2024, 1, 1)
    book.properties.created = stamp
    book.properties.modified = stamp
    book.save(OUT / "vereine.xlsx")


def bibliothek(rng):
    genres = ["Krimi", "Fantasy", "Sachbuch", "Kinderbuch", "Roman", "Comic", "Reise", "Kochbuch"]
    districts = ["Altstadt", "Nordviertel", "Südhafen"]
    months = [f"{year}-{month:02d}" for year in range(2021, 2025) for month in range(1, 13)]
    path = OUT / "bibliothek.sqlite"
    path.unlink(missing_ok=True)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE ausleihen (monat TEXT NOT NULL, genre TEXT NOT NULL, "
               "stadtteil TEXT NOT NULL, anzahl INTEGER NOT NULL)")
    for district in districts:
        series = race(rng, genres, len(months), 120.0, (-0.01, 0.04), 0.08)
        db.executemany("INSERT INTO ausleihen VALUES (?, ?, ?, ?)",
                       [(month, genre, district, round(series[genre][i]))
                        for i, month in enumerate(months) for genre in genres])
    db.execute("CREATE VIEW ausleihen_jahr AS SELECT substr(monat, 1, 4) AS jahr, genre, "
               "SUM(anzahl) AS anzahl FROM ausleihen GROUP BY jahr, genre")
    db.commit()
    db.execute("VACUUM")
    db.close()


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20241215)
    windparks(rng)
    vereine(rng)
    bibliothek(rng)
    for name in ("windparks.csv", "vereine.xlsx", "bibliothek.sqlite"):
        print(f"{OUT / name}: {(OUT / name).stat().st_size} Bytes")


if __name__ == "__main__":
    main()
