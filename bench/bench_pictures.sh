#!/usr/bin/env bash
# Pictures beside the bars: the same video through brivano_export with a picture on every bar
# against without pictures, in the same run, as a ratio (goal <= 1.05); and the renderer's CPU per
# frame with and without them. The pictures are 20 PNGs of 640x480 made by ffmpeg's test source.
# Usage: bench_pictures.sh [build folder] [--quick]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
quick="${2:-}"
exe="$build/src/cli/brivano_export"
frames_bin="$build/bench/bench_video_frames"
for f in "$exe" "$frames_bin"; do [ -x "$f" ] || { echo "$f fehlt (zuerst bauen)"; exit 1; }; done
command -v ffmpeg >/dev/null || { echo "ffmpeg fehlt"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export BRIVANO_HOME="$work/home"
mkdir -p "$BRIVANO_HOME" "$work/bilder"
python3 - "$work/race.csv" <<'PYTHON'
import sys
with open(sys.argv[1], "w") as out:
    out.write("Jahr;Kategorie;Wert\n")
    for year in range(1980, 2020):
        for c in range(20):
            out.write(f"{year};Kategorie {c};{100 + ((year * 37 + c * 101) % 97) * (c + 1)}\n")
PYTHON
# "kategorie_7.png" is the picture of "Kategorie 7".
for c in $(seq 0 19); do
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x480:rate=1" -ss "$c" -frames:v 1 "$work/bilder/kategorie_$c.png"
done

seconds=30
rounds=3
[ "$quick" = "--quick" ] && seconds=8 && rounds=1

measure() {  # wall seconds of a command
  /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  wall=$(cat "$work/time")
}

compare() {  # size mode
  local size="$1" mode="$2" without=999 with=999 round
  for round in $(seq "$rounds"); do
    measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --duration "$seconds" \
      --size "$size" --mode "$mode" --out "$work/ohne-$round.mp4"
    without=$(python3 -c "print(min($without, $wall))")
    measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --duration "$seconds" \
      --size "$size" --mode "$mode" --images "$work/bilder" --out "$work/mit-$round.mp4"
    with=$(python3 -c "print(min($with, $wall))")
    rm -f "$work"/*.mp4
  done
  python3 - "$size" "$mode" "$without" "$with" <<'PYTHON'
import sys
size, mode, without, with_ = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
ratio = with_ / without
print(f"{size} {mode}, 10 Balken mit Bild: {with_:.2f} s, ohne Bilder {without:.2f} s -> {ratio:.3f}x"
      f"  [Ziel <= 1.05: {'ok' if ratio <= 1.05 else 'VERFEHLT'}]")
PYTHON
}

compare 1280x720 2D
compare 1280x720 3D
compare 1920x1080 2D

plain_ms=$("$frames_bin" 1280 720 2D "")
pictures_ms=$("$frames_bin" 1280 720 2D "" "$work/bilder")
echo "CPU je Bild 1280x720 (Zeichnen mit YUV-Wandlung): ohne Bilder $plain_ms ms, mit Bildern $pictures_ms ms"
