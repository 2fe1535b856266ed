#!/usr/bin/env bash
# Runs tellwave-cli over large and hostile inputs and prints, per input, the exit status, the
# wall time and the peak resident memory (/usr/bin/time -v), with the first line of the answer
# or message. Every run must end by itself with its answer or one message; none may hang.
#
#   bench/hostile_inputs_bench.sh [BUILD_DIR]
#
# Needs python3 and /usr/bin/time (package time).
set -euo pipefail
BUILD=${1:-build}
REPO=$(cd "$(dirname "$0")/.." && pwd)
CLI=$(realpath "$BUILD/bin/tellwave-cli")
[ -x "$CLI" ] || { echo "missing $CLI: build first (make build BUILD=$BUILD)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
WORK=$(mktemp -d /tmp/tellwave-hostile-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

python3 - <<'PY'
import random, struct, zipfile
random.seed(1)
words = ['the', 'quick', 'brown', 'fox', 'jumps', '[beat]', 'over', 'lazy', 'dog.']
for megabytes in (1, 10):
    paragraphs, size = [], 0
    while size < megabytes << 20:
        paragraph = ' '.join(random.choice(words) for _ in range(60))
        paragraphs.append(paragraph)
        size += len(paragraph) + 2
    open(f'script-{megabytes}mb.txt', 'w').write('\n\n'.join(paragraphs))
for depth in (100_000, 300_000):
    open(f'divs-{depth}.html', 'w').write('<div>' * depth + 'deep' + '</div>' * depth)
open('worst-depth.html', 'w').write('<div>' * 511 + '<i>x</i>' * 1_000_000)
ns = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
with zipfile.ZipFile('elements-62m.docx', 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    with z.open('word/document.xml', 'w', force_zip64=True) as f:
        f.write(f'<w:document xmlns:w="{ns}"><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p>'.encode())
        for _ in range(62):
            f.write(b'<a/>' * 1_000_000)
        f.write(b'</w:body></w:document>')
with zipfile.ZipFile('nested-1m.docx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('word/document.xml', f'<w:document xmlns:w="{ns}"><w:body>' + '<w:tbl>' * 1_000_000)
def wav(name, rate, frames):
    with open(name, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + frames * 2) + b'WAVEfmt ')
        f.write(struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * 2, 2, 16))
        f.write(b'data' + struct.pack('<I', frames * 2) + b'\0' * frames * 2)
wav('rate-1hz.wav', 1, 1000)
PY
mkdir dir.txt
mkfifo fifo.txt
truncate -s 65M large.txt
echo "Hello there" > script.txt
echo "mine" > cache-file
mkdir pack && cp -r "$REPO/tests/fixtures/voicepack-standin/." pack/
rm pack/tokens.txt && ln -s /dev/zero pack/tokens.txt
mkdir -p fifo-pack && cp pack/manifest.json fifo-pack/ && cp pack/encoder.onnx.* fifo-pack/ &&
    mkfifo fifo-pack/tokens.txt
# An origin that sends 3 GB for a part of a few bytes, served on 127.0.0.1 only.
mkdir served && cp "$REPO/tests/fixtures/voicepack-standin/"* served/ && rm served/tokens.txt &&
    truncate -s 3G served/tokens.txt
PORT=$((20000 + $$ % 20000))
python3 -m http.server "$PORT" --bind 127.0.0.1 --directory served > /dev/null 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$PORT/manifest.json')" \
        2>/dev/null && break
    sleep 0.1
done

run() {
    local label=$1
    shift
    local status=0
    timeout 120 /usr/bin/time -v -o time.txt "$CLI" "$@" > out.txt 2> err.txt || status=$?
    local seconds peak first
    seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
    first=$(head -c 70 out.txt err.txt 2>/dev/null | tr '\n' ' ' | sed 's/==> [a-z.]* <==//g')
    printf '| %-48s | %4s | %8s | %8s MB | %s\n' "$label" "$status" "$seconds" \
        "$((peak / 1024))" "$first"
}

printf '| %-48s | %4s | %8s | %11s | %s\n' input exit time "peak RSS" "answer or message"
run "tokens, 1 MB script" tokens script-1mb.txt
run "tokens, 10 MB script" tokens script-10mb.txt
run "stats, 10 MB script" stats script-10mb.txt
run "paste-html, 100,000 nested divs" paste-html divs-100000.html
run "paste-html, 300,000 nested divs" paste-html divs-300000.html
run "paste-html, 1,000,000 tags at depth 511" paste-html worst-depth.html
run "import, 62 million empty elements" import elements-62m.docx
run "import, 1,000,000 nested tables" import nested-1m.docx
run "import, a folder named dir.txt" import dir.txt
run "import, a FIFO named fifo.txt" import fifo.txt
run "stats, /dev/zero" stats /dev/zero
run "stats, 65 MB file" stats large.txt
run "transcribe, a 1 Hz WAV" transcribe --audio rate-1hz.wav --engine system --script script.txt
run "voicepack install, part linked to /dev/zero" voicepack install --from pack --cache cache
run "voicepack install, origin sends 3 GB for a part" voicepack install --from "http://127.0.0.1:$PORT/" \
    --cache http-cache
run "voicepack verify, part is a FIFO" voicepack verify fifo-pack
run "voicepack remove --cache FILE" voicepack remove --cache cache-file
run 'voicepack remove --cache ""' voicepack remove --cache ""
