#!/usr/bin/env bash
# The GIF writer of the video fallback against ffmpeg's two-pass palette GIF (palettegen, then
# paletteuse) on the same 300 chart-like 1280x720 frames at 25 fps, as raw RGB from one file that
# both read. Both run once, pinned to the same core, so that the ratio compares equal work.
# Usage: bench_gif.sh [build folder]. The frames are made once below <build>/bench-data.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
bin="$build/bench/bench_gif"
if [ ! -x "$bin" ]; then
  echo "bench_gif fehlt in $build (zuerst bauen)"
  exit 1
fi
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg fehlt: kein Vergleich möglich"
  exit 1
fi
data="$build/bench-data"
mkdir -p "$data"
frames="$data/gif_frames_300.rgb"
[ -f "$frames" ] || "$bin" frames "$frames" 300
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c 0); fi

# Fill the page cache so that neither run pays for the first read.
cat "$frames" >/dev/null

ours="$("${pin[@]}" "$bin" write "$frames" "$work/ours.gif" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')"

start=$(date +%s.%N)
"${pin[@]}" ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 1280x720 -r 25 -i "$frames" \
  -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/ffmpeg.gif"
end=$(date +%s.%N)

python3 - "$ours" "$start" "$end" "$work/ours.gif" "$work/ffmpeg.gif" <<'PYTHON'
import os, sys
ours = float(sys.argv[1])
reference = float(sys.argv[3]) - float(sys.argv[2])
size_ours, size_ref = os.path.getsize(sys.argv[4]) / 1e6, os.path.getsize(sys.argv[5]) / 1e6
ok = ours <= reference
print(f"GIF aus 300 Frames 1280x720 schreiben: {ours:.2f} s, {size_ours:.1f} MB"
      f"  [Ziel <= ffmpeg: {'ok' if ok else 'VERFEHLT'}]")
print(f"ffmpeg palettegen+paletteuse: {reference:.2f} s, {size_ref:.1f} MB  -> {reference / ours:.1f}x schneller")
PYTHON
