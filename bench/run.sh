#!/usr/bin/env bash
# Runs every benchmark of the build folder given as $1 and prints its figures and ratios.
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
shopt -s nullglob
ran=0
for script in "$here"/bench_*.sh; do
  echo "== $(basename "$script")"
  bash "$script" "$build"
  ran=1
done
[ $ran -eq 1 ] || echo "Noch keine Benchmarks vorhanden."
