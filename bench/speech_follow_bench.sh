#!/usr/bin/env bash
# Follows synthetic readings of the six demo scripts with a speech engine and reports, per
# kind of reading: the share of script words the cursor passed, the lag between a word's end in
# the audio and the cursor passing it (median and 95th percentile), how often the cursor ran
# ahead of the reader, and the real-time factor. Times are audio times (tellwave-cli follow
# feeds 100 ms blocks and stamps each cursor move with the audio fed so far), so the figures do
# not depend on the machine.
#
#   bench/speech_follow_bench.sh [BUILD_DIR [FOLLOW_OPTIONS…]]
#
# BUILD_DIR defaults to build, FOLLOW_OPTIONS to "--engine system"; "--engine sherpa --pack DIR"
# measures a voice pack instead.
#
# Needs flite, sox and python3; the build's bench/flite_timings speaks with flite's slt voice
# and reports every word's end.
set -euo pipefail
BUILD=${1:-build}
shift || true
ENGINE_OPTIONS=${*:---engine system}
CLI=$BUILD/bin/tellwave-cli
TIMINGS=$BUILD/bench/flite_timings
for tool in "$CLI" "$TIMINGS"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make build BUILD=$BUILD)" >&2; exit 1; }
done
command -v sox >/dev/null || { echo "sox is needed: scripts/install-deps.sh" >&2; exit 1; }
WORK=$(mktemp -d /tmp/tellwave-follow-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

"$CLI" demo > "$WORK/demo.json"
CLI="$CLI" TIMINGS="$TIMINGS" WORK="$WORK" ENGINE_OPTIONS="$ENGINE_OPTIONS" python3 - <<'PY'
import json, os, random, statistics, subprocess

cli, timings, work = os.environ["CLI"], os.environ["TIMINGS"], os.environ["WORK"]
engine_options = os.environ["ENGINE_OPTIONS"].split()
scripts = json.load(open(f"{work}/demo.json"))

def run(*args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{args[0]} {args[1]} failed: {done.stderr.strip()}")
    return done.stdout

def readings(tokens):
    """Each kind of reading as a list of (spoken word, script token index or None)."""
    words = [(t["text"], t["i"]) for t in tokens if not t["isDir"]]
    sentence_ends = [n for n, (w, _) in enumerate(words) if w[-1] in ".!?"]
    clean = list(words)

    rng = random.Random(7)
    fillers = []
    for n, word in enumerate(words):
        fillers.append(word)
        if n % 9 == 4:
            fillers.append((rng.choice(["um", "uh", "er"]), None))

    # The second sentence left out.
    first, second = sentence_ends[0], sentence_ends[1]
    skipped = words[: first + 1] + words[second + 1 :]

    # Eight words into the third sentence, back four words and on again.
    at = sentence_ends[1] + 9
    restarted = words[:at] + words[at - 4 :]

    return {"clean": clean, "fillers": fillers, "skipped sentence": skipped,
            "restarted line": restarted, "noise": clean}

results = {}
for number, script in enumerate(scripts):
    body_file = f"{work}/script{number}.txt"
    open(body_file, "w").write(script["body"])
    tokens = json.loads(run(cli, "tokens", body_file))["tokens"]
    script_words = [t["i"] for t in tokens if not t["isDir"]]
    for kind, spoken in readings(tokens).items():
        text_file = f"{work}/{number}-{kind}.txt"
        wav = f"{work}/{number}-{kind}.wav"
        open(text_file, "w").write(" ".join(w for w, _ in spoken))
        ends = [float(line.split("\t")[0]) for line in run(timings, text_file, wav).splitlines()]
        assert len(ends) == len(spoken), (kind, len(ends), len(spoken))
        if kind == "noise":
            # Pink noise about 26 dB under the voice's peak, for the whole reading.
            seconds = run("soxi", "-D", wav).strip()
            noise = f"{work}/noise.wav"
            subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth",
                            seconds, "pinknoise", "vol", "0.05"], check=True)
            mixed = f"{work}/{number}-mixed.wav"
            subprocess.run(["sox", "-m", wav, noise, mixed], check=True)
            wav = mixed
        out = json.loads(run(cli, "follow", "--script", body_file, "--audio", wav,
                             *engine_options))
        events = out["events"]

        passed_at = {}  # token → audio time the cursor first passed it
        for event in events:
            for k in script_words:
                if k < event["cursor"] and k not in passed_at:
                    passed_at[k] = event["t"]
        lags, ahead = [], 0
        seen = set()
        for (word, k), end in zip(spoken, ends):
            if k is None or k in seen or end < 0:
                continue
            seen.add(k)
            if k in passed_at:
                lags.append(passed_at[k] - end)
        # Ahead: the cursor passes a script word the reader has not begun (the end of the
        # word spoken before it is later than the move).
        starts = [0.0] + ends[:-1]
        for event in events:
            begun = [k for (_, k), s in zip(spoken, starts) if k is not None and s <= event["t"]]
            # Directions after the last begun word are passed with it, so only words count.
            last = max(begun) if begun else -1
            if any(last < k < event["cursor"] for k in script_words):
                ahead += 1
        r = results.setdefault(kind, {"words": 0, "passed": 0, "lags": [], "ahead": 0,
                                      "rtf": []})
        r["words"] += len(script_words)
        r["passed"] += sum(1 for k in script_words if k in passed_at)
        r["lags"] += lags
        r["ahead"] += ahead
        r["rtf"].append(out["rtf"])

def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

print(f"{'reading':18} {'passed':>8} {'lag median':>11} {'lag p95':>8} {'ahead':>6} {'rtf':>6}")
for kind, r in results.items():
    print(f"{kind:18} {100 * r['passed'] / r['words']:7.1f}% {statistics.median(r['lags']):10.2f}s"
          f" {pct(r['lags'], 95):7.2f}s {r['ahead']:6d} {statistics.mean(r['rtf']):6.3f}")
print(f"({len(scripts)} demo scripts, {results['clean']['words']} script words each kind; "
      "lag from a word's end in the audio to the cursor passing it, in audio time)")
PY
