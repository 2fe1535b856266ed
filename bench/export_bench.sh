#!/usr/bin/env bash
# Figures of video export, measured on whole tellwave-cli runs ("studio export" at 1080p):
# for a 1080p30 camera take of each length in MINUTES (a test picture with a tone, 2 s of
# silence every 10 s, so the plan cuts pauses): wall time, processor time over wall time (2.0
# means both cores busy), frames per second, times real time, and peak resident memory.
# An ffmpeg re-encode of the same take with x264's veryfast preset is timed beside it as a
# baseline. The same figures for two lengths show whether memory grows with the edit.
#
#   bench/export_bench.sh [BUILD_DIR [MINUTES...]]     (default: build 1 2)
#
# Needs ffmpeg, ffprobe, python3 and GNU time (/usr/bin/time).
set -euo pipefail
BUILD=${1:-build}
shift || true
MINUTES=${*:-1 2}
CLI_BUILT=$BUILD/bin/tellwave-cli
[ -x "$CLI_BUILT" ] || { echo "missing $CLI_BUILT: build first" >&2; exit 1; }
for tool in ffmpeg ffprobe python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed: scripts/install-deps.sh" >&2; exit 1; }
done
WORK=$(mktemp -d /tmp/tellwave-export-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# A copy, so that a rebuild during the run changes nothing.
cp "$CLI_BUILT" "$WORK/tellwave-cli"

CLI="$WORK/tellwave-cli" WORK="$WORK" MINUTES="$MINUTES" python3 - <<'PY'
import json, os, re, subprocess

cli, work = os.environ["CLI"], os.environ["WORK"]

def timed(command):
    """Runs a command under GNU time; gives its standard output and the figures."""
    result = subprocess.run(["/usr/bin/time", "-v"] + command, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{command[0]} failed: {result.stderr[-2000:]}")
    figures = {}
    for key, pattern in {"user": r"User time \(seconds\): ([\d.]+)",
                         "sys": r"System time \(seconds\): ([\d.]+)",
                         "wall": r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)",
                         "rss": r"Maximum resident set size \(kbytes\): (\d+)"}.items():
        value = re.search(pattern, result.stderr).group(1)
        if key == "wall":
            seconds = 0.0
            for part in value.split(":"):
                seconds = seconds * 60 + float(part)
            value = seconds
        figures[key] = float(value)
    return result.stdout, figures

def report(name, figures, frames, seconds):
    wall = figures["wall"]
    print(f"{name}: wall {wall:.1f} s, cpu/wall {(figures['user'] + figures['sys']) / wall:.2f}, "
          f"{frames / wall:.1f} frames/s, {seconds / wall:.2f}x real time, "
          f"peak RSS {figures['rss'] / 1024:.0f} MB")

for minutes in os.environ["MINUTES"].split():
    seconds = float(minutes) * 60
    folder = f"{work}/{minutes}min"
    os.makedirs(f"{folder}/out")
    take = f"{folder}/take.mp4"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error",
                    "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate=30:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=220:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-c:a", "aac",
                    "-shortest", take], check=True)
    script = f"{folder}/script.txt"
    open(script, "w").write("A reading about the garden and the river. " * 10 + "\n")
    steps = int(seconds * 10)
    rms = [0.001 if (k % 100) >= 80 else 0.1 for k in range(steps)]
    words = [{"w": "garden", "t": k * 0.5} for k in range(int(seconds * 2)) if (k * 5) % 100 < 80]
    timeline = {"duration": seconds, "words": words, "levels": {"step": 0.1, "rms": rms},
                "cursor": [[0.0, 0]]}
    json.dump(timeline, open(f"{folder}/timeline.json", "w"))
    studio = f"{folder}/studio"
    added = json.loads(subprocess.run(
        [cli, "studio", "add-take", "--studio", studio, "--media", take, "--script", script,
         "--timeline", f"{folder}/timeline.json", "--title", f"Bench {minutes}"],
        check=True, capture_output=True, text=True).stdout)
    edit = json.loads(subprocess.run([cli, "studio", "open-take", added["id"], "--studio", studio],
                                     check=True, capture_output=True, text=True).stdout)["project"]
    plan = json.loads(subprocess.run([cli, "studio", "plan", edit, "--studio", studio],
                                     check=True, capture_output=True, text=True).stdout)
    frames = max(1, round(plan["duration"] * 30))
    print(f"{minutes} min take: plan {plan['duration']:.1f} s ({plan['removed']:.1f} s cut), "
          f"{frames} frames")

    out, figures = timed([cli, "studio", "export", edit, "--quality", "1080", "--to",
                          f"{folder}/out", "--studio", studio])
    exported = json.loads(out.strip().splitlines()[-1])
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                            "-show_entries", "stream=codec_name,width,height,nb_read_packets",
                            "-of", "csv=p=0", exported["file"]],
                           check=True, capture_output=True, text=True).stdout.strip()
    report("  tellwave-cli studio export", figures, frames, plan["duration"])
    print(f"    file: {probe}, {exported['bytes'] / 1e6:.1f} MB")

    _, figures = timed(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", take, "-an",
                        "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M",
                        f"{folder}/baseline.mp4"])
    report("  ffmpeg x264 veryfast baseline", figures, seconds * 30, seconds)
PY
