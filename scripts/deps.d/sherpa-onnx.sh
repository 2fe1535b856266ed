#!/usr/bin/env bash
# sherpa-onnx 1.13.8's C API and its ONNX Runtime as prebuilt shared libraries, from the pinned
# npm package, checked against its registry integrity and unpacked under
# third_party/prebuilt/sherpa-onnx (ignored by git). No headers come with it: engine/speech
# declares the functions and structs it calls.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dest="$root/third_party/prebuilt/sherpa-onnx"
package="sherpa-onnx-linux-x64@1.13.8"
integrity="sha512-6plnhjagsSeTntCgnlag86hWbs/uZE9Crms1LgOb68/1nKsIQjMd+WG519m+aPwT6TrsBOiEMzrx41t8sL5L5g=="
stamp="$dest/.sherpa-onnx-linux-x64_1.13.8"
[[ -e "$stamp" ]] && exit 0

source "$root/scripts/npm-package.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fetchNpmPackage "$package" "$integrity" "$work"
rm -rf "$dest"
mkdir -p "$dest"
cp "$work"/package/libsherpa-onnx-c-api.so "$work"/package/libonnxruntime.so "$dest/"
touch "$stamp"
echo "sherpa-onnx: unpacked $package"
