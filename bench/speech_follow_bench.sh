#!/usr/bin/env bash
# Follows synthetic readings of the six demo scripts (and of a script full of numbers, money,
# times and abbreviations, read in words) with a speech engine and reports, per
# kind of reading and with the microphone processing off and on: the share of script words the
# cursor passed, the lag between a word's end in the audio and the cursor passing it (median and
# 95th percentile), how often the cursor passed a word not yet begun ("ahead"), how often it
# jumped more than 8 words past the last word begun ("jumps"), how often it went back over more
# than 8 words the reader had read and not gone back to ("back"), and the real-time factor
# (microphone processing included). Times are audio times (tellwave-cli follow feeds 100 ms
# blocks and stamps each cursor move with the audio fed so far), so the figures do not depend on
# the machine.
#
# The hard kinds are read by flite's kal, awb, rms and slt voices in turn: a second voice
# (another voice reading another script) 10 to 15 dB under the reader, pink noise and babble
# (four voices reading other scripts) at 5 dB SNR (whole-file RMS), fast reading (about 200
# words a minute), ad-libs between sentences that reuse a phrase from further on in the script,
# and stumbles (repeated words, broken-off starts of words).
#
#   bench/speech_follow_bench.sh [BUILD_DIR [FOLLOW_OPTIONS…]]
#
# With KINDS set (such as KINDS="numbers numbers-US", or KINDS="clean babble"), only those kinds
# are read; MIC="off" or MIC="on" measures one setting only. By default the hard kinds read the
# first three demo scripts with one voice each (a few minutes); FULL=1 reads all six scripts with
# every voice.
#
# SHOW_JUMPS=1 also prints, for every jump and move back, the last words handed on before it and
# where the cursor went; SHOW_LAG=SECONDS, every word passed later than that after its end.
# EVIDENCE=FILE writes, for every heard word the engine gave evidence for, a line: kind,
# whether it is the word being read then ("right"), another ("wrong") or a wrong word among the
# last three handed on before a jump ("jump"), the word, its acoustic score per frame and its
# level against the speaker's.
#
# BUILD_DIR defaults to build, FOLLOW_OPTIONS to "--engine system"; "--engine sherpa --pack DIR"
# measures a voice pack instead.
#
# Needs flite, sox and python3; the build's bench/flite_timings speaks with one of flite's voices
# and reports every word's end.
set -euo pipefail
BUILD=${1:-build}
shift || true
ENGINE_OPTIONS=${*:---engine system}
CLI=$BUILD/bin/tellwave-cli
TIMINGS=$BUILD/bench/flite_timings
for tool in "$CLI" "$TIMINGS"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make bench BUILD=$BUILD)" >&2; exit 1; }
done
for tool in sox flite; do
    command -v $tool >/dev/null || { echo "$tool is needed: scripts/install-deps.sh" >&2; exit 1; }
done
WORK=$(mktemp -d /tmp/tellwave-follow-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

"$CLI" demo > "$WORK/demo.json"
CLI="$CLI" TIMINGS="$TIMINGS" WORK="$WORK" ENGINE_OPTIONS="$ENGINE_OPTIONS" KINDS="${KINDS:-}" \
    MIC="${MIC:-off on}" FULL="${FULL:-}" SHOW_JUMPS="${SHOW_JUMPS:-}" SHOW_LAG="${SHOW_LAG:-}" EVIDENCE="${EVIDENCE:-}" python3 - <<'PY'
import json, math, os, random, re, statistics, subprocess

cli, timings, work = os.environ["CLI"], os.environ["TIMINGS"], os.environ["WORK"]
engine_options = os.environ["ENGINE_OPTIONS"].split()
kinds = set(os.environ["KINDS"].split())
mic_settings = os.environ["MIC"].split()
full = bool(os.environ["FULL"])
show_jumps = bool(os.environ["SHOW_JUMPS"])
evidence_file = os.environ["EVIDENCE"]
show_lag = float(os.environ["SHOW_LAG"] or "nan")
VOICES = ["kal", "awb", "rms", "slt"]
JUMP = 8  # words past the last word begun that make a jump
LEAD_IN = 0.5  # seconds of the room before the reader's first word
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

def hard_readings(tokens):
    """The hard kinds read from the script's words, as (spoken word, script token or None)."""
    words = [(t["text"], t["i"]) for t in tokens if not t["isDir"]]
    ends = {n for n, (w, _) in enumerate(words) if w[-1] in ".!?"}

    # After every other sentence, an aside that reuses a phrase from 12 to 20 words further
    # on: the case where a script phrase heard early could pull the cursor ahead.
    rng = random.Random(11)
    adlibs, sentence = [], 0
    for n, word in enumerate(words):
        adlibs.append(word)
        if n in ends and n + 24 < len(words):
            sentence += 1
            if sentence % 2:
                at = n + rng.randint(12, 20)
                phrase = [re.sub(r"[^\w']", "", w).lower() for w, _ in words[at:at + 3]]
                opener = rng.choice([["so", "honestly"], ["and", "you", "know"],
                                     ["right", "so"]])
                adlibs += [(w, None) for w in opener + phrase + ["anyway"]]

    # A repeated word every 11 words; every 13, the first letters of a word broken off first.
    stumbles = []
    for n, word in enumerate(words):
        text = re.sub(r"[^\w']", "", word[0])
        if n % 13 == 6 and len(text) > 4:
            stumbles.append((text[:3].lower() + "-", None))
        stumbles.append(word)
        if n % 11 == 5:
            stumbles.append((text.lower(), None))

    return {"adlibs": adlibs, "stumbles": stumbles}

# Readings of the hard kinds: (kind, which reading, how the audio is spoiled).
HARD = [("second voice", "clean", "voice"), ("pink 5dB", "clean", "pink"),
        ("babble 5dB", "clean", "babble"), ("fast", "clean", None),
        ("adlibs", "adlibs", None), ("stumbles", "stumbles", None)]
FAST_STRETCH = 0.87  # flite reads 165 to 180 words a minute; this makes 190 to 210

results = {}

def rms(wav):
    stat = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True).stderr
    return float(re.search(r"RMS\s+amplitude:\s+([\d.e+-]+)", stat).group(1))

def seconds_of(wav):
    return float(run("soxi", "-D", wav).strip())

def other_voices(number, voice, count):
    """`count` other voices reading other demo scripts, each as a WAV at least as long as
    needed (looped by the caller)."""
    out = []
    for n in range(count):
        other = scripts[(number + 1 + n) % len(scripts)]["body"]
        other_voice = VOICES[(VOICES.index(voice) + 1 + n) % len(VOICES)]
        text = f"{work}/other{number}-{n}.txt"
        wav = f"{work}/other{number}-{n}-{other_voice}.wav"
        open(text, "w").write(re.sub(r"\[[^\]]*\]", " ", other))
        flite_voice = "kal16" if other_voice == "kal" else other_voice
        subprocess.run(["flite", "-voice", flite_voice, "-f", text, "-o", wav], check=True)
        out.append(wav)
    return out

# Every sox call that writes audio runs with -R: its default dither is random, and one bit of
# different noise is enough to change what the decoder hears under 5 dB of noise (run to run,
# pink noise gave 1 to 3 jumps on the same readings).
def spoil(wav, how, number, voice):
    """The reading with a second voice, pink noise or babble under it."""
    if how is None:
        return wav
    seconds = seconds_of(wav)
    fitted = f"{wav}.{how}.fit.wav"
    if how == "pink":
        subprocess.run(["sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", fitted, "synth",
                        str(seconds), "pinknoise"], check=True)
        under = 5.0
    else:
        voices = other_voices(number, voice, 1 if how == "voice" else 4)
        raw = f"{wav}.{how}.raw.wav"
        if len(voices) == 1:
            subprocess.run(["sox", "-R", voices[0], "-r", "16000", raw], check=True)
        else:
            subprocess.run(["sox", "-R", "-m", *voices, "-r", "16000", raw], check=True)
        subprocess.run(["sox", "-R", raw, fitted, "repeat", "3", "trim", "0", str(seconds)],
                       check=True)
        under = 10.0 + 2.5 * (number % 3) if how == "voice" else 5.0
    gain = rms(wav) / max(rms(fitted), 1e-9) * 10 ** (-under / 20)
    mixed = f"{wav}.{how}.wav"
    # Both halved so that the sum stays clear of clipping.
    subprocess.run(["sox", "-R", "-m", "-v", "0.5", wav, "-v", str(0.5 * gain), fitted, mixed],
                   check=True)
    return mixed

def follow(tag, kind, body_file, spoken, script_words, within=None, voice="slt", stretch=1.0,
           how=None, number=0):
    """`within`: for each spoken word, the token whose reading it belongs to, when not its own."""
    within = within or [k for _, k in spoken]
    if kinds and kind.replace(" ", "-") not in kinds:
        return
    text_file = f"{work}/{tag}-{kind}.txt"
    wav = f"{work}/{tag}-{kind}.wav"
    open(text_file, "w").write(" ".join(w for w, _ in spoken))
    ends = [float(line.split("\t")[0]) for line in
            run(timings, "--voice", voice, "--stretch", str(stretch), text_file,
                wav).splitlines()]
    assert len(ends) == len(spoken), (kind, len(ends), len(spoken))
    # Following goes live when the countdown ends and the reader begins a moment later: the
    # microphone hears the room for half a second first.
    padded = f"{work}/{tag}-{kind}-padded.wav"
    subprocess.run(["sox", wav, padded, "pad", str(LEAD_IN), "0"], check=True)
    os.replace(padded, wav)
    ends = [end + LEAD_IN if end >= 0 else end for end in ends]  # below 0: a silent token
    if kind == "noise":
        # Pink noise about 26 dB under the voice's peak, for the whole reading.
        noise = f"{work}/noise.wav"
        subprocess.run(["sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth",
                        str(seconds_of(wav)), "pinknoise", "vol", "0.05"], check=True)
        mixed = f"{work}/{tag}-mixed.wav"
        subprocess.run(["sox", "-R", "-m", wav, noise, mixed], check=True)
        wav = mixed
    wav = spoil(wav, how, number, voice)
    for mic in mic_settings:
        out = json.loads(run(cli, "follow", "--script", body_file, "--audio", wav,
                             "--mic-processing", mic, *engine_options))
        measure(kind, mic, out, spoken, ends, within, script_words, f"{tag} {body_file}")

def token_texts(body_file):
    if body_file not in token_texts.cache:
        tokens = json.loads(run(cli, "tokens", body_file))["tokens"]
        token_texts.cache[body_file] = {t["i"]: t["text"] for t in tokens}
    return token_texts.cache[body_file]
token_texts.cache = {}

def heard_by(out, t, count):
    """The last `count` words the engine had handed on by audio time `t`."""
    return [w for w in out["words"] if w.get("heardAt", w["t"]) <= t][-count:]

def show_jump(kind, where, mic, out, event, last, previous, what="jump"):
    tag, body_file = where.split(" ", 1)
    texts = token_texts(body_file)
    heard = " ".join(w["w"] + (f"[{w['acoustic']:g},{w['levelDb']:g}dB"
                               f"{'' if w['confident'] else ',unsure'}]" if "acoustic" in w else "")
                     for w in heard_by(out, event["t"], 8))
    said = " ".join(texts.get(k, "?") for k in range(max(0, last - 3), last + 1))
    went = " ".join(texts.get(k, "?") for k in range(max(0, event["cursor"] - 3), event["cursor"]))
    print(f"{what} {kind} {tag} mic {mic} t={event['t']:.1f}s: cursor {previous} -> "
          f"{event['cursor']}, reader at {last} ({said}); last heard: {heard}; landed after: "
          f"{went}")

def folded(word):
    return re.sub(r"[^\w]", "", word.lower())

def write_evidence(kind, mic, out, spoken, starts, ends, jump_times):
    with open(evidence_file, "a") as f:
        for w in out["words"]:
            if "acoustic" not in w:
                continue
            said = [s for (s, _), a, b in zip(spoken, starts, ends) if a <= w["t"] + 0.05 < b]
            right = bool(said) and folded(said[0]) == folded(w["w"])
            near_jump = any(w in heard_by(out, t, 3) for t in jump_times)
            label = "right" if right else ("jump" if near_jump else "wrong")
            f.write(f"{kind}\t{mic}\t{label}\t{w['w']}\t{w['acoustic']}\t{w['levelDb']}\n")

def measure(kind, mic, out, spoken, ends, within, script_words, where=""):
    events = out["events"]
    passed_at = {}  # token → audio time the cursor first passed it
    for event in events:
        for k in script_words:
            if k < event["cursor"] and k not in passed_at:
                passed_at[k] = event["t"]
    lags, ahead, jumps, back = [], 0, 0, 0
    seen = set()
    for (word, k), end in zip(spoken, ends):
        if k is None or k in seen or end < 0:
            continue
        seen.add(k)
        if k in passed_at:
            lags.append(passed_at[k] - end)
            if passed_at[k] - end > show_lag:
                heard = [w for w in out["words"] if end - 1 <= w["t"] <= passed_at[k]]
                print(f"lag {kind} {where.split()[0]} {passed_at[k] - end:.2f}s {word!r} "
                      f"ended {end:.2f}s, passed {passed_at[k]:.2f}s; heard (start/handed on) "
                      + " ".join(f"{w['w']}@{w['t']:.2f}/{w.get('heardAt', 0):.1f}"
                                 for w in heard))
    # Ahead: the cursor passes a script word the reader has not begun (the end of the
    # word spoken before it is later than the move). A jump: more than JUMP such words at once,
    # counted once until the reader catches up.
    starts = [LEAD_IN] + ends[:-1]
    jumped = False
    previous = 0
    jump_times = []
    for event in events:
        begun = [k for k, s in zip(within, starts) if k is not None and s <= event["t"]]
        # Directions after the last begun word are passed with it, so only words count.
        last = max(begun) if begun else -1
        unbegun = sum(1 for k in script_words if last < k < event["cursor"])
        if unbegun:
            ahead += 1
        if unbegun > JUMP and not jumped:
            jumps += 1
            jump_times.append(event["t"])
            if show_jumps:
                show_jump(kind, where, mic, out, event, last, previous)
        jumped = unbegun > JUMP
        # Back: a move backwards over more than JUMP words the reader has read and not gone
        # back to (a restarted line's reader is back there too).
        now = begun[-1] if begun else -1  # the word being read
        if sum(1 for k in script_words if event["cursor"] <= k < min(now, previous)) > JUMP:
            back += 1
            if show_jumps:
                show_jump(kind, where, mic, out, event, now, previous, "back")
        previous = event["cursor"]
    if evidence_file:
        write_evidence(kind, mic, out, spoken, starts, ends, jump_times)
    r = results.setdefault((kind, mic), {"words": 0, "passed": 0, "lags": [], "ahead": 0,
                                         "jumps": 0, "back": 0, "rtf": [], "readings": 0})
    r["words"] += len(script_words)
    r["passed"] += sum(1 for k in script_words if k in passed_at)
    r["lags"] += lags
    r["ahead"] += ahead
    r["jumps"] += jumps
    r["back"] += back
    r["rtf"].append(out["rtf"])
    r["readings"] += 1

for number, script in enumerate(scripts):
    body_file = f"{work}/script{number}.txt"
    open(body_file, "w").write(script["body"])
    tokens = json.loads(run(cli, "tokens", body_file))["tokens"]
    script_words = [t["i"] for t in tokens if not t["isDir"]]
    plain = readings(tokens)
    for kind, spoken in plain.items():
        follow(number, kind, body_file, spoken, script_words)
    if not full and number >= 3:
        continue
    hard = {**plain, **hard_readings(tokens)}
    for n, (kind, reading, how) in enumerate(HARD):
        for voice in VOICES if full else [VOICES[(number + n) % len(VOICES)]]:
            follow(f"{number}-{voice}", kind, body_file, hard[reading], script_words,
                   voice=voice, stretch=FAST_STRETCH if kind == "fast" else 1.0, how=how,
                   number=number)

numbers_file = f"{work}/numbers.txt"
open(numbers_file, "w").write(" ".join(written for written, _ in NUMBERS))
number_tokens = json.loads(run(cli, "tokens", numbers_file))["tokens"]
for kind, american in (("numbers", False), ("numbers US", True)):
    numbers_spoken, numbers_within = numbers_reading(number_tokens, american)
    for voice in VOICES if full else ["slt"]:
        follow(f"numbers{american}-{voice}", kind, numbers_file, numbers_spoken,
               [t["i"] for t in number_tokens if not t["isDir"]], numbers_within, voice=voice)

def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

print(f"{'reading':18} {'mic':>4} {'n':>3} {'passed':>8} {'lag median':>11} {'lag p95':>8} "
      f"{'ahead':>6} {'jumps':>6} {'back':>5} {'rtf':>6}")
for (kind, mic), r in results.items():
    lags = r["lags"] or [math.nan]
    print(f"{kind:18} {mic:>4} {r['readings']:3d} {100 * r['passed'] / r['words']:7.1f}% "
          f"{statistics.median(lags):10.2f}s {pct(lags, 95):7.2f}s {r['ahead']:6d} "
          f"{r['jumps']:6d} {r['back']:5d} {statistics.mean(r['rtf']):6.3f}")
print(f"({len(scripts)} demo scripts for each plain kind, {'all six' if full else 'three'} for "
      f"the hard kinds ({'every voice' if full else 'one voice each'}), one script of "
      f"{len(NUMBERS)} words read as people say them; lag from a word's end in the audio to the "
      f"cursor passing it, in audio time; n: readings followed)")
PY
