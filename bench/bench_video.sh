#!/usr/bin/env bash
# A whole video through brivano_export (frames drawn by the render workers, encoded by ffmpeg)
# against the reference: the same ffmpeg encoding the same raw frames from a file with the same
# arguments, in the same run, as a ratio. Also the renderer's CPU per frame against the encoder's,
# and the peak memory of a 300 s job against a 30 s one.
# Usage: bench_video.sh [build folder] [--quick]
set -euo pipefail
quick="${2:-}"
# shellcheck source=bench/video_setup.sh
source "$(dirname "$0")/video_setup.sh"
ffmpeg -v error -y -f lavfi -i "mandelbrot=size=1600x900:rate=1" -frames:v 1 "$work/bg.png"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25" -t 4 -pix_fmt yuv420p "$work/bg.mp4"

# The reference's raw frames (2.3 GB at 720p, 5.2 GB at 1080p, 9 GB at 2160p) in memory where there
# is room: on disk the kernel is still writing them back while the measured jobs run (2.3 GB were
# still to be written some seconds after the 1080p frames).
raw_folder="$work"
if [ -d /dev/shm ] && [ "$(df --output=avail -k /dev/shm | tail -1)" -gt 10000000 ]; then
  raw_folder="$(mktemp -d -p /dev/shm)"
  trap 'rm -rf "$work" "$raw_folder"' EXIT
fi
raw="$raw_folder/frames.rgb"

seconds=30  # the default video length
rounds=2
[ "$quick" = "--quick" ] && seconds=8 && rounds=1

# Wall seconds, CPU seconds (user + system, children included) and peak kB of a command.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  read -r wall user sys peak < "$work/time"
  cpu=$(python3 -c "print($user + $sys)")
}

compare() {  # size mode background goal [seconds]
  local size="$1" mode="$2" background="$3" goal="$4" seconds="${5:-$seconds}"
  local w="${size%x*}" h="${size#*x}"
  local ours_wall=999 ref_wall=999 pipe_wall=999 ref_cpu=0 round
  # Wall times vary by about a tenth from run to run on this machine: each figure is the best of
  # $rounds runs, taken in turns.
  for round in $(seq "$rounds"); do
    rm -f "$work/ours.mp4" "$work/ref.mp4"
    measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --no-accumulate --duration "$seconds" --fps 24 --size "$size" --mode "$mode" \
      --background "$background" --out "$work/ours.mp4"
    ours_wall=$(python3 -c "print(min($ours_wall, $wall))")
    [ -f "$raw" ] || ffmpeg -v error -y -i "$work/ours.mp4" -f rawvideo -pix_fmt rgb24 "$raw"
    cat "$raw" > /dev/null  # the reference reads from the page cache
    measure ffmpeg -y -f rawvideo -pix_fmt rgb24 -s "$size" -r 24 -i "$raw" -vf format=yuv420p \
      -c:v libx264 -preset veryfast -crf 23 "$work/ref.mp4"
    if python3 -c "import sys; sys.exit(0 if $wall < $ref_wall else 1)"; then ref_wall="$wall"; ref_cpu="$cpu"; fi
    # The same encoder fed through a pipe by a program that does nothing else: what any producer
    # writing to the encoder's standard input starts from.
    measure bash -c 'cat "$1" | ffmpeg -y -f rawvideo -pix_fmt rgb24 -s "$2" -r 24 -i pipe:0 -vf format=yuv420p -c:v libx264 -preset veryfast -crf 23 "$3"' \
      _ "$raw" "$size" "$work/ref.mp4"
    pipe_wall=$(python3 -c "print(min($pipe_wall, $wall))")
  done
  local frames=$(( $(stat -c %s "$raw") / (w * h * 3) ))
  rm -f "$raw"
  python3 - "$size" "$mode" "$(basename "$background")" "$frames" "$ours_wall" "$ref_wall" "$pipe_wall" "$goal" <<'PYTHON'
import sys
size, mode, background, frames, ours, ref, pipe, goal = sys.argv[1:]
ratio = float(ours) / float(ref)
verdict = "ok" if ratio <= float(goal) else "VERFEHLT"
print(f"{size} {mode} Hintergrund {background}: {frames} Bilder, brivano {float(ours):.2f} s, "
      f"ffmpeg allein {float(ref):.2f} s -> {ratio:.2f}x  [Ziel <= {goal}: {verdict}]; "
      f"ffmpeg durch eine Pipe (cat) {float(pipe):.2f} s -> brivano {float(ours) / float(pipe):.2f}x davon")
PYTHON
  echo "$ref_cpu $frames" > "$work/encoder_cpu_$size"
}

# The reference gets our frames as RGB from a file, as the encoder got them before it took YUV.
compare 1280x720 2D "$work/bg.png" 1.00
compare 1280x720 3D "$work/bg.png" 1.00
compare 1920x1080 2D "$work/bg.png" 1.00
compare 1920x1080 3D "$work/bg.png" 1.00
# Ten seconds: the reference's raw frames of 30 s at 2160p would fill 18 GB.
compare 3840x2160 2D "$work/bg.png" 1.05 10
compare 1280x720 2D "$work/bg.mp4" 1.20

read -r encoder_cpu encoder_frames < "$work/encoder_cpu_1280x720"
renderer_ms=$("$frames_bin" 1280 720 2D "$work/bg.png")
python3 - "$renderer_ms" "$encoder_cpu" "$encoder_frames" <<'PYTHON'
import sys
renderer_ms, encoder_cpu, frames = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
encoder_ms = encoder_cpu / frames * 1000
ratio = renderer_ms / encoder_ms
print(f"CPU je Bild 1280x720: Zeichnen mit YUV-Wandlung {renderer_ms:.2f} ms, Kodieren {encoder_ms:.2f} ms -> {ratio:.2f}"
      f"  [Ziel <= 0.10: {'ok' if ratio <= 0.10 else 'VERFEHLT'}]")
PYTHON

if [ "$quick" != "--quick" ]; then
  measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --duration 30 --fps 12 --out "$work/m30.mp4"
  short="$peak"
  measure "$exe" video "$work/race.csv" --time Jahr --category Kategorie --value Wert --duration 300 --fps 12 --out "$work/m300.mp4"
  long="$peak"
  python3 -c "
s, l = $short, $long
r = l / s
print(f'Spitzenspeicher 300 s gegen 30 s: {l/1024:.0f} MB gegen {s/1024:.0f} MB -> {r:.2f}  [Ziel <= 1.10: {\"ok\" if r <= 1.10 else \"VERFEHLT\"}]')"
fi
