#!/usr/bin/env bash
# Figures of video export, measured on whole tellwave-cli runs ("studio export"): for takes of
# each length in MINUTES (a test picture with a tone, 2 s of silence every 10 s, so the plan cuts
# pauses; captions on), each case in CASES: camera-1080 and camera-720 (a 1080p30 camera take
# exported at 1080p and 720p) and bubble-1080 (a 1080p screen recording with a 720p camera in
# the bubble layout). For each: wall time, processor time over wall time (2.0 means both cores
# busy), frames per second, times real time and peak resident memory, and an ffmpeg re-encode
# of the take (the screen for a bubble) at the same size with x264's veryfast preset timed
# beside it as the baseline. The same figures for two lengths show whether memory grows.
#
#   [CASES="camera-1080 …"] bench/export_bench.sh [BUILD_DIR [MINUTES...]]   (default: build 1 2)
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

CLI="$WORK/tellwave-cli" WORK="$WORK" MINUTES="$MINUTES" CASES="${CASES:-camera-1080 camera-720 bubble-1080}" python3 - <<'PY'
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
    return seconds / wall

CASES = os.environ["CASES"].split()

def make_take(folder, seconds, size, name):
    path = f"{folder}/{name}.mp4"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error",
                    "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=30:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=220:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-c:a", "aac",
                    "-shortest", path], check=True)
    return path

for minutes in os.environ["MINUTES"].split():
    seconds = float(minutes) * 60
    folder = f"{work}/{minutes}min"
    os.makedirs(f"{folder}/out")
    camera = make_take(folder, seconds, "1920x1080", "camera")
    # A screen recording and a smaller camera beside it, as a recorded screen take has them.
    bubble = any(case.startswith("bubble") for case in CASES)
    screen = make_take(folder, seconds, "1920x1080", "screen") if bubble else None
    small = make_take(folder, seconds, "1280x720", "camera-720") if bubble else None
    # A word every half second but in the silences, the cursor following it through the script,
    # so that the plan has captions.
    sentence = "A reading about the garden and the river".split()
    spoken = [k for k in range(int(seconds * 2)) if (k * 5) % 100 < 80]
    script_words = [sentence[i % len(sentence)] for i in range(len(spoken) + 1)]
    script = f"{folder}/script.txt"
    open(script, "w").write(" ".join(
        w + ("." if i % len(sentence) == len(sentence) - 1 else "")
        for i, w in enumerate(script_words)) + "\n")
    steps = int(seconds * 10)
    rms = [0.001 if (k % 100) >= 80 else 0.1 for k in range(steps)]
    words = [{"w": script_words[i].lower(), "t": k * 0.5} for i, k in enumerate(spoken)]
    cursor = [[k * 0.5 + 0.3, i + 1] for i, k in enumerate(spoken)]
    timeline = {"duration": seconds, "words": words, "levels": {"step": 0.1, "rms": rms},
                "cursor": [[0.0, 0]] + cursor}
    json.dump(timeline, open(f"{folder}/timeline.json", "w"))
    studio = f"{folder}/studio"

    def add_take(media, extra, title):
        added = json.loads(subprocess.run(
            [cli, "studio", "add-take", "--studio", studio, "--media", media, "--script", script,
             "--timeline", f"{folder}/timeline.json", "--title", title] + extra,
            check=True, capture_output=True, text=True).stdout)
        return json.loads(subprocess.run(
            [cli, "studio", "open-take", added["id"], "--studio", studio],
            check=True, capture_output=True, text=True).stdout)["project"]

    for case in CASES:
        kind, quality = case.split("-")
        if kind == "bubble":
            edit = add_take(small, ["--screen", screen], f"Bench {minutes} bubble")
            source = screen
        else:
            edit = add_take(camera, [], f"Bench {minutes}")
            source = camera
        plan = json.loads(subprocess.run([cli, "studio", "plan", edit, "--studio", studio],
                                         check=True, capture_output=True, text=True).stdout)
        frames = max(1, round(plan["duration"] * 30))
        print(f"{minutes} min, {case}: plan {plan['duration']:.1f} s ({plan['removed']:.1f} s cut), "
              f"{frames} frames, {len(plan['captions'])} captions")
        out, figures = timed([cli, "studio", "export", edit, "--quality", quality, "--to",
                              f"{folder}/out", "--studio", studio])
        exported = json.loads(out.strip().splitlines()[-1])
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                                "-count_packets", "-show_entries",
                                "stream=codec_name,width,height,nb_read_packets",
                                "-of", "csv=p=0", exported["file"]],
                               check=True, capture_output=True, text=True).stdout.strip()
        ours = report("  tellwave-cli studio export", figures, frames, plan["duration"])
        print(f"    file: {probe}, {exported['bytes'] / 1e6:.1f} MB")
        os.remove(exported["file"])
        # The baseline re-encodes the whole take (the screen for a bubble edit) at the same size.
        width = 1920 if quality == "1080" else 1280
        _, figures = timed(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source, "-an",
                            "-vf", f"scale={width}:-2", "-c:v", "libx264", "-preset", "veryfast",
                            "-b:v", "8M" if quality == "1080" else "4M", f"{folder}/baseline.mp4"])
        baseline = report("  ffmpeg x264 veryfast baseline", figures, seconds * 30, seconds)
        print(f"    against the baseline: {ours / baseline:.2f}")
PY
