# Sourced by the video benchmarks: the programs of the build folder $1, ffmpeg, a working folder
# removed at the end with its own BRIVANO_HOME, and the race table $work/race.csv (20 categories
# over 40 years, the same values bench_video_frames draws).
build="$(cd "${1:-build}" && pwd)"
exe="$build/src/cli/brivano_export"
frames_bin="$build/bench/bench_video_frames"
for f in "$exe" "$frames_bin"; do [ -x "$f" ] || { echo "$f fehlt (zuerst bauen)"; exit 1; }; done
command -v ffmpeg >/dev/null || { echo "ffmpeg fehlt"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export BRIVANO_HOME="$work/home"
mkdir -p "$BRIVANO_HOME"
python3 - "$work/race.csv" <<'PYTHON'
import sys
with open(sys.argv[1], "w") as out:
    out.write("Jahr;Kategorie;Wert\n")
    for year in range(1980, 2020):
        for c in range(20):
            out.write(f"{year};Kategorie {c};{100 + ((year * 37 + c * 101) % 97) * (c + 1)}\n")
PYTHON
