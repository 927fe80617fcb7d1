#!/usr/bin/env bash
# Pictures beside the bars: the same video through brivano_export with a picture on every bar
# against without pictures, in the same run, as a ratio (goal <= 1.05); and the renderer's CPU per
# frame with and without them. The pictures are 20 flags of 640x480 in flat colours (the goal's
# case) and, as the worst case without a goal, 20 frames of ffmpeg's detailed test source.
# Usage: bench_pictures.sh [build folder] [--quick]
set -euo pipefail
quick="${2:-}"
# shellcheck source=bench/video_setup.sh
source "$(dirname "$0")/video_setup.sh"
# "kategorie_7.png" is the picture of "Kategorie 7". Flags, the pictures the feature is made for:
# three stripes and a disc in flat colours, 640x480.
mkdir -p "$work/flaggen" "$work/testbild"
python3 - "$work/flaggen" <<'PYTHON'
import sys
folder = sys.argv[1]
for c in range(20):
    colours = [((c * 53 + k * 97) % 256, (c * 89 + k * 31) % 256, (c * 17 + k * 151) % 256) for k in range(4)]
    rows = []
    for y in range(480):
        row = bytearray()
        for x in range(640):
            colour = colours[x * 3 // 640] if c % 2 else colours[y * 3 // 480]
            if (x - 320) ** 2 + (y - 240) ** 2 < 90 ** 2:
                colour = colours[3]
            row += bytes(colour)
        rows.append(bytes(row))
    with open(f"{folder}/kategorie_{c}.ppm", "wb") as out:
        out.write(b"P6 640 480 255\n" + b"".join(rows))
PYTHON
for c in $(seq 0 19); do
  ffmpeg -v error -y -i "$work/flaggen/kategorie_$c.ppm" "$work/flaggen/kategorie_$c.png"
  rm "$work/flaggen/kategorie_$c.ppm"
  # The worst case: a detailed test picture (gradients, fine lines, text) on every bar.
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x480:rate=1" -ss "$c" -frames:v 1 "$work/testbild/kategorie_$c.png"
done

seconds=30
# Wall times drift by up to a tenth between runs on a shared machine: best of five, in turns.
rounds=5
[ "$quick" = "--quick" ] && seconds=8 && rounds=1

measure() {  # wall seconds and CPU seconds (user + system, children included) of a command
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  read -r wall user sys < "$work/time"
  cpu=$(python3 -c "print($user + $sys)")
}

compare() {  # size mode pictures
  local size="$1" mode="$2" pictures="$3" without=999 with=999 without_cpu=999 with_cpu=999 round
  for round in $(seq "$rounds"); do
    measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --duration "$seconds" \
      --size "$size" --mode "$mode" --out "$work/ohne-$round.mp4"
    without=$(python3 -c "print(min($without, $wall))")
    without_cpu=$(python3 -c "print(min($without_cpu, $cpu))")
    measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --duration "$seconds" \
      --size "$size" --mode "$mode" --images "$work/$pictures" --out "$work/mit-$round.mp4"
    with=$(python3 -c "print(min($with, $wall))")
    with_cpu=$(python3 -c "print(min($with_cpu, $cpu))")
    rm -f "$work"/*.mp4
  done
  python3 - "$size" "$mode" "$pictures" "$without" "$with" "$without_cpu" "$with_cpu" <<'PYTHON'
import sys
size, mode, pictures = sys.argv[1:4]
without, with_, without_cpu, with_cpu = map(float, sys.argv[4:8])
ratio = with_ / without
goal = "[Ziel <= 1.05: " + ("ok" if ratio <= 1.05 else "VERFEHLT") + "]" if pictures == "flaggen" else "(ohne Ziel)"
print(f"{size} {mode}, 10 Balken mit Bild ({pictures}): {with_:.2f} s, ohne Bilder {without:.2f} s -> {ratio:.3f}x {goal};"
      f" CPU {with_cpu:.1f} s gegen {without_cpu:.1f} s -> {with_cpu / without_cpu:.3f}x")
PYTHON
}

compare 1280x720 2D flaggen
compare 1280x720 3D flaggen
compare 1920x1080 2D flaggen
compare 1280x720 2D testbild
compare 1920x1080 2D testbild

for size in "1280 720" "1920 1080"; do
  # shellcheck disable=SC2086
  plain_ms=$("$frames_bin" $size 2D "" 2>/dev/null)
  # shellcheck disable=SC2086
  pictures_ms=$("$frames_bin" $size 2D "" "$work/flaggen" 2>/dev/null)
  echo "CPU je Bild ${size/ /x} (Zeichnen mit YUV-Wandlung): ohne Bilder $plain_ms ms, mit Bildern $pictures_ms ms"
done
