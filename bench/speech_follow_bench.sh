#!/usr/bin/env bash
# Follows synthetic readings of the six demo scripts (and of a script full of numbers, money,
# times and abbreviations, read in words) with a speech engine and reports, per
# kind of reading: the share of script words the cursor passed, the lag between a word's end in
# the audio and the cursor passing it (median and 95th percentile), how often the cursor ran
# ahead of the reader, and the real-time factor. Times are audio times (tellwave-cli follow
# feeds 100 ms blocks and stamps each cursor move with the audio fed so far), so the figures do
# not depend on the machine.
#
#   bench/speech_follow_bench.sh [BUILD_DIR [FOLLOW_OPTIONS…]]
#
# With KINDS set (such as KINDS="numbers numbers-US", or KINDS="clean skipped-sentence"), only
# those kinds are read.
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
CLI="$CLI" TIMINGS="$TIMINGS" WORK="$WORK" ENGINE_OPTIONS="$ENGINE_OPTIONS" KINDS="${KINDS:-}" \
    python3 - <<'PY'
import json, os, random, statistics, subprocess

cli, timings, work = os.environ["CLI"], os.environ["TIMINGS"], os.environ["WORK"]
engine_options = os.environ["ENGINE_OPTIONS"].split()
kinds = set(os.environ["KINDS"].split())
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

# A script full of numbers, money, times, ordinals and abbreviations, read the way a person
# says them (British forms mostly; flite itself would say "220" as "two hundred twenty").
NUMBERS = [
    ("Preheat", None), ("the", None), ("oven", None), ("to", None),
    ("220", "two hundred and twenty"), ("degrees", None), ("and", None), ("bake", None),
    ("for", None), ("25", "twenty five"), ("minutes.", None), ("In", None),
    ("2026", "twenty twenty six"), ("we", None), ("sold", None), ("1,500", "fifteen hundred"),
    ("loaves", None), ("at", None), ("£2.50", "two pounds fifty"), ("each,", None), ("up", None),
    ("15%", "fifteen per cent"), ("on", None), ("2025.", "twenty twenty five"), ("The", None),
    ("shop", None), ("opens", None), ("at", None), ("7:30", "half past seven"), ("on", None),
    ("the", None), ("3rd", "third"), ("of", None), ("May", None), ("and", None),
    ("closes", None), ("at", None), ("5:45.", "quarter to six"), ("Our", None),
    ("3D", "three d"), ("printed", None), ("tins", None), ("cost", None),
    ("$40", "forty dollars"), ("and", None), ("the", None), ("DIY", "d i y"), ("kit", None),
    ("is", None), ("£12.99", "twelve ninety nine"), ("with", None), ("an", None),
    ("A1", "a one"), ("poster.", None), ("About", None), ("1", "one"), ("in", None),
    ("4", "four"), ("buyers", None), ("come", None), ("back", None), ("in", None),
    ("the", None), ("2nd", "second"), ("week,", None), ("and", None), ("the", None),
    ("21st", "twenty first"), ("order", None), ("was", None), ("350", "three hundred and fifty"),
    ("grams", None), ("of", None), ("flour.", None),
]

# The same script read the American way where the two differ.
AMERICAN = {"220": "two hundred twenty", "2026": "two thousand twenty six",
            "1,500": "one thousand five hundred", "£2.50": "two fifty", "15%": "fifteen percent",
            "7:30": "seven thirty", "5:45.": "five forty five", "£12.99": "twelve ninety nine",
            "350": "three fifty"}

def numbers_reading(tokens, american=False):
    words = [t["i"] for t in tokens if not t["isDir"]]
    assert len(words) == len(NUMBERS), (len(words), len(NUMBERS))
    spoken, within = [], []
    for (written, said), k in zip(NUMBERS, words):
        said = AMERICAN.get(written, said) if american else said
        parts = said.split() if said else [written]
        # The token's lag runs from its last word's end; it is begun with its first word.
        spoken += [(w, None) for w in parts[:-1]] + [(parts[-1], k)]
        within += [k] * len(parts)
    return spoken, within

results = {}

def follow(tag, kind, body_file, spoken, script_words, within=None):
    """`within`: for each spoken word, the token whose reading it belongs to, when not its own."""
    within = within or [k for _, k in spoken]
    if kinds and kind.replace(" ", "-") not in kinds:
        return
    text_file = f"{work}/{tag}-{kind}.txt"
    wav = f"{work}/{tag}-{kind}.wav"
    open(text_file, "w").write(" ".join(w for w, _ in spoken))
    ends = [float(line.split("\t")[0]) for line in run(timings, text_file, wav).splitlines()]
    assert len(ends) == len(spoken), (kind, len(ends), len(spoken))
    if kind == "noise":
        # Pink noise about 26 dB under the voice's peak, for the whole reading.
        seconds = run("soxi", "-D", wav).strip()
        noise = f"{work}/noise.wav"
        subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth",
                        seconds, "pinknoise", "vol", "0.05"], check=True)
        mixed = f"{work}/{tag}-mixed.wav"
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
        begun = [k for k, s in zip(within, starts) if k is not None and s <= event["t"]]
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

for number, script in enumerate(scripts):
    body_file = f"{work}/script{number}.txt"
    open(body_file, "w").write(script["body"])
    tokens = json.loads(run(cli, "tokens", body_file))["tokens"]
    script_words = [t["i"] for t in tokens if not t["isDir"]]
    for kind, spoken in readings(tokens).items():
        follow(number, kind, body_file, spoken, script_words)

numbers_file = f"{work}/numbers.txt"
open(numbers_file, "w").write(" ".join(written for written, _ in NUMBERS))
number_tokens = json.loads(run(cli, "tokens", numbers_file))["tokens"]
for kind, american in (("numbers", False), ("numbers US", True)):
    numbers_spoken, numbers_within = numbers_reading(number_tokens, american)
    follow("numbers" + str(american), kind, numbers_file, numbers_spoken,
           [t["i"] for t in number_tokens if not t["isDir"]], numbers_within)

def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

print(f"{'reading':18} {'passed':>8} {'lag median':>11} {'lag p95':>8} {'ahead':>6} {'rtf':>6}")
for kind, r in results.items():
    print(f"{kind:18} {100 * r['passed'] / r['words']:7.1f}% {statistics.median(r['lags']):10.2f}s"
          f" {pct(r['lags'], 95):7.2f}s {r['ahead']:6d} {statistics.mean(r['rtf']):6.3f}")
print(f"({len(scripts)} demo scripts for each kind but numbers, one script of "
      f"{len(NUMBERS)} words read as people say them; lag from a word's end in the audio to the "
      "cursor passing it, in audio time)")
PY
