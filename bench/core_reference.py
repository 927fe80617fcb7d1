#!/usr/bin/env python3
"""Pure-Python reference of the data core's loops, written plainly.

bench_core.sh measures the same work here and in the C++ benchmark on the same files:
    core_reference.py snapshot LONG.csv      build_snapshot_data (sum, no accumulation)
    core_reference.py inspect WIDE.csv       inspect_source on the wide table
    core_reference.py calls                  to_number and normalize_period per call
Files are semicolon-separated UTF-8 with a header. Each mode prints "name value" lines.
"""
import csv
from datetime import date
import re
import sys
import time
import timeit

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


TIME_HINTS = ("date", "datum", "year", "jahr", "time", "timestamp", "month", "monat", "period", "periode")
CATEGORY_HINTS = ("party", "partei", "name", "category", "kategorie", "label", "group", "gruppe", "coalition",
                  "koalition")


def _time_score(field, values):
    texts = [label for label in (normalize_label(v) for v in values) if label]
    if not texts:
        return 0.0
    yearish = sum(1 for text in texts if _YEAR.search(text)) / len(texts)
    unique = len(set(texts))
    hint = 2.0 if any(token in field.lower() for token in TIME_HINTS) else 0.0
    return hint + 6.0 * yearish + min(unique / len(texts), 0.8)


def _category_score(field, values):
    labels = [label for label in (normalize_label(v) for v in values) if label]
    if not labels:
        return 0.0
    numeric = sum(1 for label in labels if to_number(label) is not None) / len(labels)
    unique = len(set(labels))
    if numeric > 0.75 or unique < 2:
        return 0.0
    lowered = field.lower()
    hint = 0.0
    if lowered in ("party", "partei"):
        hint += 9.0
    elif any(token in lowered for token in CATEGORY_HINTS):
        hint += 2.5
    if "coalition" in lowered or "koalition" in lowered:
        hint -= 2.0
    if any(token in lowered for token in ("raw", "json", "url", "fieldwork", "method", "client")):
        hint -= 5.0
    ratio = unique / len(labels)
    cardinality = min(unique, 80) / 20
    if ratio > 0.5:
        cardinality -= 4 * ratio
    return max(0.0, hint + cardinality)


def _value_score(field, values):
    items = [v for v in values if v is not None and v != ""]
    if not items:
        return 0.0
    numbers = [n for n in (to_number(v) for v in items) if n is not None]
    numeric = len(numbers) / len(items)
    if numeric < 0.6:
        return 0.0
    lowered = field.lower()
    hint = 0.0
    if any(token in lowered for token in ("percent", "prozent", "share", "anteil")):
        hint += 6.0
    if any(token in lowered for token in ("value", "wert", "sum", "total", "votes", "stimmen", "seat")):
        hint += 3.0
    if any(token in lowered for token in ("count", "anzahl")):
        hint += 0.8
    distinct = len(set(numbers))
    if distinct <= 4 and any(token in lowered for token in ("count", "id", "index")):
        hint -= 2.0
    return hint + 5 * numeric + min(distinct / 20, 2.0)


def inspect_source(rows):
    sample = rows[:2000]
    if not sample:
        return []
    fields = list(sample[0].keys())
    scores = {}
    for field in fields:
        values = [row.get(field) for row in sample]
        scores[field] = (_time_score(field, values), _category_score(field, values), _value_score(field, values))
    times = [f for f in fields if scores[f][0] > 0]
    categories = [f for f in fields if scores[f][1] > 0]
    values = [f for f in fields if scores[f][2] > 0]
    suggestions = []
    for t in times:
        for c in categories:
            if c == t:
                continue
            for v in values:
                if v in (t, c):
                    continue
                score = scores[t][0] + scores[c][1] + scores[v][2]
                suggestions.append((t, c, v, score, f"Zeit: {t}, Kategorie: {c}, Wert: {v}"))
    suggestions.sort(key=lambda s: s[3], reverse=True)
    return suggestions[:20]


NUMBER_TEXTS = ["23,4", "1.234,56", "12 345", "-3,5 %", "abc", "2020-01-31", "45%", "1e3"]
PERIOD_TEXTS = ["2021-03-05", "2021-03-05T10:00:00", "März 2021", "Q1 2021", "KW 12", "2020/21"]


def _read(path):
    with open(path, encoding="utf-8-sig", newline="") as handle:
        return list(csv.DictReader(handle, delimiter=";"))


def main():
    mode = sys.argv[1]
    if mode == "snapshot":
        rows = _read(sys.argv[2])
        start = time.perf_counter()
        periods, snapshots, categories, _ = build_snapshot_data(rows, "Datum", "Partei", "Wert", False, "sum")
        elapsed = time.perf_counter() - start
        total = sum(value for per in snapshots.values() for value in per.values())
        print(f"rows_per_second {len(rows) / elapsed:.0f}")
        print(f"result periods={len(periods)} categories={len(categories)} sum={total:.6f}")
    elif mode == "inspect":
        rows = _read(sys.argv[2])
        runs = 5
        elapsed = min(timeit.repeat(lambda: inspect_source(rows), number=1, repeat=runs))
        best = inspect_source(rows)[0]
        print(f"inspect_ms {elapsed * 1000:.3f}")
        print(f"result best={best[0]}/{best[1]}/{best[2]} score={best[3]:.4f}")
    elif mode == "calls":
        for name, function, texts in (("to_number", to_number, NUMBER_TEXTS),
                                      ("normalize_period", normalize_period, PERIOD_TEXTS)):
            rounds = 20000
            elapsed = min(timeit.repeat(lambda: [function(t) for t in texts], number=rounds, repeat=3))
            print(f"{name}_ns {elapsed / (rounds * len(texts)) * 1e9:.1f}")


if __name__ == "__main__":
    main()
