#!/usr/bin/env bash
# Peak resident memory of exporting an hour-long edit at 1080p: a 2-minute 1080p30 take (a test
# picture with a tone, pauses every 10 s, captions on) placed 36 times makes an edit of about
# 60 minutes. `tellwave-cli export` runs the loudness pass over the whole hour's sound and then
# draws pictures; once PERCENT of the export is done (default 10: the hour's schedule, plan and
# captions are all built before the first picture, so what follows only repeats) it is cancelled
# with SIGINT, which must leave the folder empty. Prints the peak (VmHWM) as it goes.
#
#   bench/export_memory_bench.sh [BUILD_DIR [PERCENT]]
#
# Needs ffmpeg, sqlite3 and python3.
set -euo pipefail
BUILD=${1:-build}
PERCENT=${2:-10}
CLI_BUILT=$BUILD/bin/tellwave-cli
[ -x "$CLI_BUILT" ] || { echo "missing $CLI_BUILT: build first" >&2; exit 1; }
for tool in ffmpeg sqlite3 python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed: scripts/install-deps.sh" >&2; exit 1; }
done
WORK=$(mktemp -d /tmp/tellwave-export-memory.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cp "$CLI_BUILT" "$WORK/tellwave-cli"
CLI="$WORK/tellwave-cli"
cd "$WORK"

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=120 \
    -f lavfi -i sine=frequency=220:duration=120 -c:v libx264 -preset ultrafast -g 30 -c:a aac \
    -shortest take.mp4
python3 - <<'PY'
import json
seconds = 120
sentence = "A reading about the garden and the river".split()
spoken = [k for k in range(seconds * 2) if (k * 5) % 100 < 80]
words = [sentence[i % len(sentence)] for i in range(len(spoken) + 1)]
open("script.txt", "w").write(" ".join(
    w + ("." if i % len(sentence) == len(sentence) - 1 else "") for i, w in enumerate(words)) + "\n")
rms = [0.001 if (k % 100) >= 80 else 0.1 for k in range(seconds * 10)]
json.dump({"duration": seconds,
           "words": [{"w": words[i].lower(), "t": k * 0.5} for i, k in enumerate(spoken)],
           "levels": {"step": 0.1, "rms": rms},
           "cursor": [[0.0, 0]] + [[k * 0.5 + 0.3, i + 1] for i, k in enumerate(spoken)]},
          open("timeline.json", "w"))
PY
take=$("$CLI" studio add-take --studio studio --media take.mp4 --script script.txt \
    --timeline timeline.json --title Hour | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')
edit=$("$CLI" studio open-take "$take" --studio studio |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["project"])')
sqlite3 studio/tellwave-studio.sqlite3 "select record from projects where id='$edit'" |
    python3 -c '
import json, sys, uuid
edit = json.load(sys.stdin)
edit["clips"] = [dict(edit["clips"][0], id=str(uuid.uuid4())) for _ in range(36)]
edit["title"] = "An hour"
json.dump(edit, open("hour.json", "w"))'

mkdir out
"$CLI" export --studio studio --edit hour.json --quality 1080 --out out > result.json 2> progress.txt &
pid=$!
start=$(date +%s)
peak=0
while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then peak=$hwm; fi
    done_share=$(tail -n 1 progress.txt | python3 -c '
import json, sys
try: print(json.loads(sys.stdin.read())["progress"])
except Exception: print(0)')
    if python3 -c "import sys; sys.exit(0 if float('$done_share') * 100 >= $PERCENT else 1)"; then
        echo "$(( $(date +%s) - start )) s: ${done_share} done, cancelling"
        kill -INT "$pid"
    fi
    sleep 1
done
wait "$pid" || true
left=$(find out -mindepth 1 | wc -l)
echo "hour-long edit at 1080p: peak resident memory $(( peak / 1024 )) MB; files left after cancelling: $left"
