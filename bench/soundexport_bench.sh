#!/usr/bin/env bash
# Figures of sound export, measured on whole tellwave-cli runs: for a take of MINUTES minutes
# (each of the MINUTES given; a tone with a second of silence every 20 s, AAC as the recorder
# makes it), "studio export ID --sound" of its edit with the default voice settings (natural,
# evened out: two passes over the mix). Prints the wall time, how many times faster than real
# time, and the peak resident memory (/usr/bin/time -v), then ffmpeg re-encoding the same take
# to AAC at 192 kbit/s as the baseline. Memory should stay flat as the edit grows.
#
#   bench/soundexport_bench.sh [BUILD_DIR [MINUTES…]]      (default: build 5 10)
#
# Needs ffmpeg and /usr/bin/time (package time).
set -euo pipefail
BUILD=${1:-build}
shift || true
LENGTHS=("$@")
[ ${#LENGTHS[@]} -gt 0 ] || LENGTHS=(5 10)
CLI_BUILT=$BUILD/bin/tellwave-cli
[ -x "$CLI_BUILT" ] || { echo "missing $CLI_BUILT: build first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed: scripts/install-deps.sh" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
WORK=$(mktemp -d /tmp/tellwave-export-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# A copy, so that a rebuild during the run changes nothing.
cp "$CLI_BUILT" "$WORK/tellwave-cli"
CLI=$WORK/tellwave-cli
echo "Welcome to the studio." > "$WORK/script.txt"

# "wall seconds" and "peak MB" from /usr/bin/time -v's report in $1.
# One row: minutes, what, wall seconds, peak MB (the real-time factor worked out here).
row() {
    awk -v m="$1" -v what="$2" -v wall="$3" -v peak="$4" \
        'BEGIN { printf "%-8s %-22s %10.2f %10.1f %10.1f\n", m, what, wall, m * 60 / wall, peak }'
}
figures() {
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; wall = s }
        /Maximum resident set size/ { peak = $2 / 1024 }
        END { printf "%.2f %.1f", wall, peak }' "$1"
}

printf '%-8s %-22s %10s %10s %10s\n' minutes what wall_s x_realtime peak_MB
for minutes in "${LENGTHS[@]}"; do
    seconds=$((minutes * 60))
    take=$WORK/take-$minutes.m4a
    ffmpeg -nostdin -v error -f lavfi \
        -i "aevalsrc='0.3*sin(2*PI*220*t)*gt(mod(t,20),1)':s=48000:d=$seconds" \
        -c:a aac -b:a 128k "$take"
    studio=$WORK/studio-$minutes
    id=$("$CLI" studio add-take --studio "$studio" --media "$take" --script "$WORK/script.txt" |
        sed -E 's/.*"id":"([^"]+)".*/\1/')
    edit=$("$CLI" studio open-take "$id" --studio "$studio" | sed -E 's/.*"project":"([^"]+)".*/\1/')
    out=$WORK/out-$minutes
    mkdir -p "$out"

    /usr/bin/time -v -o "$WORK/time.txt" "$CLI" studio export "$edit" --sound --to "$out" \
        --studio "$studio" >"$WORK/answer.json"
    read -r wall peak <<<"$(figures "$WORK/time.txt")"
    row "$minutes" "export --sound (M4A)" "$wall" "$peak"

    /usr/bin/time -v -o "$WORK/time.txt" ffmpeg -nostdin -v error -y -i "$take" -c:a aac \
        -b:a 192k -ac 2 -ar 48000 "$WORK/baseline.m4a"
    read -r wall peak <<<"$(figures "$WORK/time.txt")"
    row "$minutes" "ffmpeg to AAC" "$wall" "$peak"
done
