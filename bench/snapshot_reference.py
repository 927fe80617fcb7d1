#!/usr/bin/env python3
"""Pure-Python reference of the snapshot loop, written the plain way the rules read.

Used by bench_core.sh to measure the same work as the C++ benchmark on the same data:
    snapshot_reference.py FILE.csv [repeats]
The file is semicolon-separated with the header Datum;Partei;Wert. Prints one line
"python_rows_per_second <n>" and a checksum line so the two runs can be compared.
"""
import csv
from datetime import date
import re
import sys
import time

SPREAD_PERIOD_MARKER = "__brivanospread__"
_DATE = re.compile(r"(?:19|20)\d{2}-\d{2}-\d{2}")
_YEAR = re.compile(r"(?:19|20)\d{2}")
_SUFFIX = re.compile(r"\d{4}of\d{4}")
_NUMBER = re.compile(r"[-+]?\d[\d\s.,]*(?:[eE][-+]?\d+)?")


def _text(value):
    return "" if value is None else str(value)


def normalize_label(value):
    if value is None:
        return ""
    return " ".join(_text(value).split())


def normalize_period(value):
    label = normalize_label(value)
    if not label:
        return ""
    if SPREAD_PERIOD_MARKER in label:
        base, suffix = label.rsplit(SPREAD_PERIOD_MARKER, 1)
        if _SUFFIX.fullmatch(suffix):
            base_key = normalize_period(base)
            if base_key:
                return f"{base_key}{SPREAD_PERIOD_MARKER}{suffix}"
    match = _DATE.search(label)
    if match:
        return match.group(0)
    match = _YEAR.search(label)
    if match:
        return match.group(0)
    return label[:32]


def to_number(value):
    if value is None or value == "":
        return None
    if isinstance(value, bool):
        return None
    if isinstance(value, (int, float)):
        number = float(value)
        return number if number == number and number not in (float("inf"), float("-inf")) else None
    text = _text(value).strip().replace("%", "")
    match = _NUMBER.search(text)
    if not match:
        return None
    cleaned = match.group(0).replace(" ", "")
    if "," in cleaned and "." in cleaned:
        if cleaned.rfind(",") > cleaned.rfind("."):
            cleaned = cleaned.replace(".", "").replace(",", ".")
        else:
            cleaned = cleaned.replace(",", "")
    elif "," in cleaned:
        cleaned = cleaned.replace(",", ".")
    elif cleaned.count(".") > 1:
        cleaned = cleaned.replace(".", "")
    try:
        number = float(cleaned)
    except ValueError:
        return None
    if number in (float("inf"), float("-inf")):
        return None
    return number


def _period_sort_key(period):
    text = str(period).strip()
    if re.fullmatch(r"\d{4}-\d{2}-\d{2}", text):
        try:
            return (0, date.fromisoformat(text).toordinal())
        except ValueError:
            return (1, text.casefold())
    try:
        return (0, float(text.replace(",", ".")))
    except ValueError:
        return (1, text.casefold())


def build_snapshot_data(rows, time_field, category_field, value_field, accumulate=True, aggregation="sum"):
    """The merged path: one pass with one list per period and category, then the merge."""
    lists = {}
    for row in rows:
        period = normalize_period(row.get(time_field))
        category = normalize_label(row.get(category_field))
        value = to_number(row.get(value_field))
        if not period or not category or value is None:
            continue
        lists.setdefault(period, {}).setdefault(category, []).append(value)
    buckets = {}
    for period, per in lists.items():
        merged = {}
        for category, values in per.items():
            if aggregation == "average":
                merged[category] = sum(values) / len(values)
            elif aggregation == "latest":
                merged[category] = values[-1]
            else:
                merged[category] = sum(values)
        buckets[period] = merged
    periods = sorted(buckets, key=_period_sort_key)
    categories = sorted({c for per in buckets.values() for c in per}, key=str.casefold)
    if accumulate:
        running, snapshots = {}, {}
        for period in periods:
            for category, value in buckets.get(period, {}).items():
                running[category] = running.get(category, 0.0) + value
            snapshots[period] = dict(running)
    else:
        snapshots = {period: dict(buckets[period]) for period in periods}
    return periods, snapshots, categories, aggregation


def main():
    path = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    with open(path, encoding="utf-8-sig", newline="") as handle:
        rows = list(csv.DictReader(handle, delimiter=";"))
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        periods, snapshots, categories, _ = build_snapshot_data(rows, "Datum", "Partei", "Wert", False, "sum")
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    total = sum(value for per in snapshots.values() for value in per.values())
    print(f"python_rows_per_second {len(rows) / best:.0f}")
    print(f"python_result periods={len(periods)} categories={len(categories)} sum={total:.6f}")


if __name__ == "__main__":
    main()
