#!/usr/bin/env bash
# Figures of the take recorder, measured on whole tellwave-cli runs:
#   1. a 1080p30 synthetic camera with a flite reading as the microphone and the system engine
#      following, for MINUTES minutes: pictures dropped, the processor share of one core, the
#      resident memory at 1 minute and at the end, and the time from the end of the take to
#      "ready";
#   2. the same for 1 minute, for its time to "ready";
#   3. KILLS kill -9s at random moments 2 to 8 s into a 1080p30 take, each followed by
#      "studio recover --all": the database's integrity check, and how many seconds before
#      the kill the recovered media ends;
#   4. the camera and a 1920x1080 screen (a private Xvfb) together for SCREEN_SECONDS:
#      pictures dropped of each;
#   5. the heard words' times in the take against flite's own timing of the reading (WORDS=0
#      skips it): a word's true start is the end of the word before it, where no punctuation
#      (and so no pause) comes between them;
#   6. the sound-to-picture offset in the file (OFFSET=0 skips it): a synthetic camera that
#      flashes white at every half second past the whole and a microphone that clicks at the
#      same instants of its own clock; each click's onset in the file's sound against the first
#      white picture at or after it.
# A count of 0 skips its part.
#
#   bench/recorder_bench.sh [BUILD_DIR [MINUTES [KILLS [SCREEN_SECONDS]]]]
#
# Needs ffmpeg/ffprobe, flite and python3.
set -euo pipefail
BUILD=${1:-build}
MINUTES=${2:-10}
KILLS=${3:-20}
SCREEN_SECONDS=${4:-120}
CLI_BUILT=$BUILD/bin/tellwave-cli
[ -x "$CLI_BUILT" ] || { echo "missing $CLI_BUILT: build first" >&2; exit 1; }
for tool in ffmpeg ffprobe flite python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed: scripts/install-deps.sh" >&2; exit 1; }
done
WORK=$(mktemp -d /tmp/tellwave-recorder-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# A copy, so that a rebuild during the run changes nothing.
cp "$CLI_BUILT" "$WORK/tellwave-cli"

CLI="$WORK/tellwave-cli" WORK="$WORK" MINUTES="$MINUTES" KILLS="$KILLS" \
    SCREEN_SECONDS="$SCREEN_SECONDS" WORDS="${WORDS:-1}" OFFSET="${OFFSET:-1}" TIMINGS="$BUILD/bench/flite_timings" \
    python3 - <<'PY'
import json, os, random, sqlite3, statistics, subprocess, time

cli, work = os.environ["CLI"], os.environ["WORK"]
minutes, kills = float(os.environ["MINUTES"]), int(os.environ["KILLS"])
screen_seconds = float(os.environ["SCREEN_SECONDS"])
camera = "lavfi:testsrc2=size=1920x1080:rate=30"
tick = os.sysconf("SC_CLK_TCK")

script = f"{work}/script.txt"
text = ("Welcome to the studio. Today we record a short take about the garden and the river "
        "behind the old mill. The water runs fast in spring and slow in the summer months. ") * 4
open(script, "w").write(text + "\n")
reading = f"{work}/reading.wav"
subprocess.run(["flite", "-f", script, "-o", reading], check=True)

def rss_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0

def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def long_run(seconds, follow):
    studio = f"{work}/studio-{int(seconds)}"
    args = [cli, "record", "--studio", studio, "--script", script, "--camera", camera,
            "--microphone", f"wav:{reading}", "--seconds", str(seconds)]
    if follow:
        args += ["--follow", "system"]
    started = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    rss_minute = None
    last_rss = last_cpu = 0
    last_at = started
    while process.poll() is None:
        time.sleep(1)
        try:
            rss, cpu = rss_kb(process.pid), cpu_seconds(process.pid)
        except (FileNotFoundError, ProcessLookupError, IndexError):
            break
        now = time.monotonic()
        if now - started < seconds:
            last_rss, last_cpu, last_at = rss, cpu, now
        if rss_minute is None and now - started >= 60:
            rss_minute = rss
    out, err = process.communicate()
    if process.returncode != 0:
        raise SystemExit(f"record failed: {err.strip()}")
    take = json.loads(out)
    return {
        "seconds": seconds,
        "picturesEncoded": take["recorder"]["picturesEncoded"],
        "picturesDropped": take["recorder"]["picturesDropped"],
        "cpuShareOfOneCore": round(last_cpu / max(last_at - started, 1e-9), 3),
        "rssMBAt1Minute": round(rss_minute / 1024, 1) if rss_minute else None,
        "rssMBAtEnd": round(last_rss / 1024, 1),
        "stopToReadyMs": take["recorder"]["stopMs"],
        "sizeMB": round(take["size"] / 1e6, 1),
        "words": len(take["timeline"]["words"]),
    }

def ffprobe_seconds(path):
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "packet=pts_time,duration_time", "-of", "csv=p=0", path],
                          capture_output=True, text=True)
    end = 0.0
    for line in done.stdout.split():
        parts = line.split(",")
        try:
            end = max(end, float(parts[0]) + (float(parts[1]) if len(parts) > 1 else 0))
        except ValueError:
            pass
    return end

def kill_run(index):
    studio = f"{work}/kill-{index}"
    os.makedirs(studio)
    process = subprocess.Popen([cli, "record", "--studio", studio, "--script", script,
                                "--camera", camera, "--microphone", f"wav:{reading}",
                                "--seconds", "60"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    database = f"{studio}/tellwave-studio.sqlite3"
    began = None
    deadline = time.monotonic() + 20
    while began is None and time.monotonic() < deadline:
        time.sleep(0.02)
        try:
            db = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
            if db.execute("SELECT count(*) FROM takes").fetchone()[0] > 0:
                began = time.monotonic()
            db.close()
        except sqlite3.Error:
            pass
    if began is None:
        process.kill()
        raise SystemExit("the recording never began")
    time.sleep(random.uniform(2, 8))
    killed_at = time.monotonic() - began
    process.kill()
    process.wait()
    recovered = subprocess.run([cli, "studio", "recover", "--all", "--studio", studio],
                               capture_output=True, text=True)
    if recovered.returncode != 0:
        raise SystemExit(f"recover failed: {recovered.stderr.strip()}")
    take_id = json.loads(recovered.stdout)["recovered"][0]["id"]
    db = sqlite3.connect(database)
    integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
    db.close()
    out = f"{work}/out-{index}"
    os.makedirs(out)
    files = json.loads(subprocess.run([cli, "studio", "download", take_id, "--to", out,
                                       "--studio", studio], capture_output=True, text=True,
                                      check=True).stdout)["files"]
    played = ffprobe_seconds(files[0])
    subprocess.run(["rm", "-rf", studio, out])
    return {"killedAt": round(killed_at, 2), "mediaSeconds": round(played, 2),
            "lostSeconds": round(killed_at - played, 2), "integrity": integrity}

def private_display():
    # The first display number without a lock file, from 150 up.
    for number in range(150, 250):
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        display = f":{number}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten",
                                 "tcp"], stderr=subprocess.DEVNULL)
        for _ in range(50):
            if subprocess.run(["xdpyinfo", "-display", display],
                              capture_output=True).returncode == 0:
                return xvfb, display
            time.sleep(0.1)
        xvfb.terminate()
        xvfb.wait()
    raise SystemExit("Xvfb did not start")

def screen_run(seconds):
    xvfb, display = private_display()
    try:
        done = subprocess.run([cli, "record", "--studio", f"{work}/studio-screen", "--script",
                               script, "--camera", camera, "--microphone", f"wav:{reading}",
                               "--screen", f"x11:{display}", "--seconds", str(seconds)],
                              capture_output=True, text=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
    if done.returncode != 0:
        raise SystemExit(f"record on {display} failed: {done.stderr.strip()}")
    take = json.loads(done.stdout)
    recorder = take["recorder"]
    expected = seconds * 30
    return {"seconds": seconds, "cameraDropped": recorder["picturesDropped"],
            "screenDropped": recorder["screenPicturesDropped"],
            "cameraDroppedShare": round(recorder["picturesDropped"] / expected, 4),
            "screenDroppedShare": round(recorder["screenPicturesDropped"] / expected, 4),
            "screenMime": take["screen"]["mime"], "stopToReadyMs": recorder["stopMs"]}

def word_times():
    spoken = f"{work}/words.txt"
    open(spoken, "w").write(text + "\n")
    wav = f"{work}/words.wav"
    lines = subprocess.run([os.environ["TIMINGS"], spoken, wav], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    tokens = [(float(end), token) for end, token in (line.split("\t", 1) for line in lines if line)]
    plain = lambda word: "".join(c for c in word.lower() if c.isalnum())
    truth = [(plain(token), tokens[i - 1][0]) for i, (_, token) in enumerate(tokens)
             if i > 0 and tokens[i - 1][1][-1] not in ".,;:!?"]
    done = subprocess.run([cli, "record", "--studio", f"{work}/studio-words", "--script", spoken,
                           "--microphone", f"wav:{wav}", "--follow", "system", "--seconds",
                           str(round(tokens[-1][0] + 2, 1))], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"record --follow failed: {done.stderr.strip()}")
    heard = json.loads(done.stdout)["timeline"]["words"]
    errors, at = [], 0
    # Each true word against the next heard one of the same spelling, a few words ahead at most.
    for word, start in truth:
        for k in range(at, min(at + 6, len(heard))):
            if plain(heard[k]["w"]) == word:
                errors.append(heard[k]["t"] - start)
                at = k + 1
                break
    size = sorted(abs(e) for e in errors)
    return {"trueWords": len(truth), "matched": len(errors),
            "errorMedian": round(statistics.median(size), 3) if size else None,
            "errorP95": round(size[int(0.95 * (len(size) - 1))], 3) if size else None,
            "meanSigned": round(statistics.mean(errors), 3) if errors else None}

def stream_start(path, kind):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", f"{kind}:0",
                          "-show_entries", "stream=start_time", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout.strip()
    return float(out) if out not in ("", "N/A") else 0.0

def sound_to_picture(seconds=20):
    import array, struct, wave
    rate = 48000
    clicks = f"{work}/clicks.wav"
    samples = array.array("h", bytes(2 * rate * (seconds + 2)))
    for k in range(seconds + 2):
        at = int((k + 0.5) * rate)
        for i in range(240):  # 5 ms of 1 kHz
            samples[at + i] = int(20000 * __import__("math").sin(2 * 3.14159265 * 1000 * i / rate))
    with wave.open(clicks, "wb") as w:
        w.setnchannels(1), w.setsampwidth(2), w.setframerate(rate)
        w.writeframes(samples.tobytes())
    flashes = ("lavfi:color=c=black:s=640x360:r=30,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
               "enable='between(mod(t\\,1)\\,0.5\\,0.56)'")
    studio = f"{work}/studio-offset"
    done = subprocess.run([cli, "record", "--studio", studio, "--script", script, "--camera",
                           flashes, "--microphone", f"wav:{clicks}", "--seconds", str(seconds)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"record for the offset failed: {done.stderr.strip()}")
    take_id = json.loads(done.stdout)["id"]
    out = f"{work}/out-offset"
    os.makedirs(out)
    media = json.loads(subprocess.run([cli, "studio", "download", take_id, "--to", out,
                                       "--studio", studio], capture_output=True, text=True,
                                      check=True).stdout)["files"][0]
    times = [float(line.split(",")[0]) for line in subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
         "-of", "csv=p=0", media], capture_output=True, text=True, check=True).stdout.split()
        if line.split(",")[0] not in ("", "N/A")]
    luma = subprocess.run(["ffmpeg", "-v", "error", "-i", media, "-map", "0:v:0", "-vf",
                           "scale=4:4,format=gray", "-fps_mode", "passthrough", "-f", "rawvideo",
                           "-"], capture_output=True, check=True).stdout
    bright = [times[i] for i in range(min(len(times), len(luma) // 16)) if luma[i * 16] > 128]
    flashes_at = [t for i, t in enumerate(bright) if i == 0 or t - bright[i - 1] > 0.5]
    pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", media, "-map", "0:a:0", "-ac", "1",
                          "-ar", str(rate), "-f", "f32le", "-"], capture_output=True,
                         check=True).stdout
    sound = array.array("f", pcm)
    start = stream_start(media, "a")
    onsets, quiet_until = [], 0
    for i, v in enumerate(sound):
        if i >= quiet_until and abs(v) > 0.1:
            onsets.append(start + i / rate)
            quiet_until = i + rate // 2
    offsets = []
    for onset in onsets:
        near = [f - onset for f in flashes_at if abs(f - onset) < 0.4]
        if near:
            offsets.append(min(near, key=abs))
    size = sorted(abs(o) for o in offsets)
    return {"clicks": len(onsets), "flashes": len(flashes_at), "paired": len(offsets),
            "offsetMeanSigned": round(statistics.mean(offsets), 4) if offsets else None,
            "offsetMedianAbs": round(statistics.median(size), 4) if size else None,
            "offsetMaxAbs": round(size[-1], 4) if size else None}

figures = {}
if os.environ["OFFSET"] != "0":
    figures["soundToPicture"] = sound_to_picture()
    print(json.dumps({"soundToPicture": figures["soundToPicture"]}), flush=True)
if os.environ["WORDS"] != "0":
    figures["wordTimes"] = word_times()
    print(json.dumps({"wordTimes": figures["wordTimes"]}), flush=True)
if minutes > 0:
    figures["long"] = long_run(minutes * 60, True)
    print(json.dumps({"long": figures["long"]}), flush=True)
    figures["oneMinute"] = long_run(60, False)
    print(json.dumps({"oneMinute": figures["oneMinute"]}), flush=True)
runs = []
for k in range(kills):
    runs.append(kill_run(k))
    print(json.dumps(runs[-1]), flush=True)
if runs:
    lost = [r["lostSeconds"] for r in runs]
    figures["kills"] = {"count": len(runs), "lostMedian": round(statistics.median(lost), 2),
                        "lostMax": max(lost),
                        "integrityOk": sum(r["integrity"] == "ok" for r in runs)}
if screen_seconds > 0:
    figures["cameraAndScreen"] = screen_run(screen_seconds)
print(json.dumps(figures, indent=1))
PY
