#!/usr/bin/env python3
"""Writes the benchmark tables of the data core into a folder (deterministic):
    long.csv  2,000,000 rows Datum;Partei;Wert: ISO dates over 20 years in order, 200 category
              labels with umlauts, values with a decimal comma such as "23,4"
    wide.csv  3,000 rows of 40 columns: ids, dates, years, labels, shares, counts and free texts
"""
import datetime
import os
import random
import sys


def labels():
    stems = ["Müller", "Öhringen", "Straße", "Äpfelbach", "Überlingen", "Schäfer", "Größe", "Jülich", "Köln",
             "Düren"]
    kinds = ["Bezirk", "Gemeinde", "Kreis", "Amt"]
    sides = ["Nord", "Süd", "Ost", "West", "Mitte"]
    return [f"{kind} {stem}-{side}" for kind in kinds for stem in stems for side in sides]


def write_long(path, rows=2_000_000):
    rng = random.Random(20261215)
    names = labels()
    start = datetime.date(2005, 1, 1)
    days = (datetime.date(2024, 12, 31) - start).days + 1
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("\ufeffDatum;Partei;Wert\n")
        for i in range(rows):
            day = start + datetime.timedelta(days=i * days // rows)
            value = rng.randrange(0, 1000)
            out.write(f"{day.isoformat()};{names[rng.randrange(200)]};{value // 10},{value % 10}\n")


def write_wide(path, rows=3000):
    rng = random.Random(7)
    names = labels()
    fields = []
    for k in range(40):
        kind = ["id", "Datum", "Jahr", "Partei", "Anteil", "Anzahl", "Kommentar", "Gruppe"][k % 8]
        fields.append(f"{kind}_{k}")
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(";".join(fields) + "\n")
        for i in range(rows):
            cells = []
            for k in range(40):
                kind = k % 8
                if kind == 0:
                    cells.append(str(i + 1))
                elif kind == 1:
                    cells.append((datetime.date(2010, 1, 1) + datetime.timedelta(days=rng.randrange(4000))).isoformat())
                elif kind == 2:
                    cells.append(str(1990 + rng.randrange(35)))
                elif kind == 3:
                    cells.append(names[rng.randrange(12)])
                elif kind == 4:
                    cells.append(f"{rng.randrange(100)},{rng.randrange(10)} %")
                elif kind == 5:
                    cells.append(str(rng.randrange(5)))
                elif kind == 6:
                    cells.append(f"Bemerkung {rng.randrange(100000)} zur Zählung")
                else:
                    cells.append(names[100 + rng.randrange(60)])
            out.write(";".join(cells) + "\n")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    long_path = os.path.join(folder, "long.csv")
    if not os.path.exists(long_path):
        write_long(long_path + ".tmp")
        os.replace(long_path + ".tmp", long_path)
    write_wide(os.path.join(folder, "wide.csv"))


if __name__ == "__main__":
    main()
