# Sourced by the bench_*.sh scripts of Google Benchmark programs: runs `$build/bench/$1` pinned to
# one core (when taskset is there) and leaves its JSON results in the file named by $out, which is
# removed when the script ends.
run_benchmark() {
  local bin="$build/bench/$1"
  if [ ! -x "$bin" ]; then
    echo "$1 fehlt in $build (zuerst bauen)"
    exit 1
  fi
  local pin=()
  if command -v taskset >/dev/null; then pin=(taskset -c 0); fi
  out="$(mktemp)"
  trap 'rm -f "$out"' EXIT
  "${pin[@]}" "$bin" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
}
