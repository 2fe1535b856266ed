#!/usr/bin/env bash
# Builds the release that tellwave-server --updates serves: in OUT/<version>/ the archive of one
# version's folder, its minisign signature and release.json. Signed with Debian's minisign; the
# signature is checked against the key built into the program before anything is written out,
# so a release the program would refuse is never published.
#   scripts/make-release.sh BUILD OUT SECRET_KEY
set -euo pipefail

build=$1
out=$2
secret_key=$3

version=$(sed -n 's/^project(Tellwave VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
built_key=$(sed -n 's/^TELLWAVE_UPDATE_KEY:STRING=//p' "$build/CMakeCache.txt")
target=linux
arch=$(uname -m)

if [[ -z "$built_key" ]]; then
    echo "make-release: this build has no update key; configure with" >&2
    echo "  -DTELLWAVE_UPDATE_KEY=\$(base64 -w0 KEY.pub) (CMAKE_ARGS=... make release)" >&2
    exit 1
fi
if [[ ! -f "$secret_key" ]]; then
    echo "make-release: no minisign secret key at $secret_key (MINISIGN_KEY=...)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --component release --prefix "$work/stage" --strip >/dev/null

folder="$out/$version"
file="tellwave-$version-$target-$arch.tar.gz"
tar -czf "$work/$file" -C "$work/stage/lib/tellwave/$version" --owner=0 --group=0 --numeric-owner .
minisign -S -s "$secret_key" -m "$work/$file" -x "$work/$file.minisig" -t "Tellwave $version"

echo "$built_key" | base64 -d > "$work/key.pub"
if ! minisign -V -q -p "$work/key.pub" -m "$work/$file" -x "$work/$file.minisig"; then
    echo "make-release: the signature does not verify with the key built into $build" >&2
    exit 1
fi

mkdir -p "$folder"
mv "$work/$file" "$work/$file.minisig" "$folder/"
cat > "$folder/release.json" <<JSON
{"version": "$version", "notes": "Tellwave $version", "pub_date": "$(date -u +%Y-%m-%dT%H:%M:%SZ)",
 "file": "$file", "target": "$target", "arch": "$arch"}
JSON
echo "make-release: $folder/$file, signed; serve $out with tellwave-server --updates $out"
