#!/usr/bin/env bash
# Atkinson Hyperlegible and Bricolage Grotesque as TTF files, from pinned npm packages, checked
# against their registry integrity and unpacked under third_party/prebuilt/fonts (ignored by git).
# The desktop program embeds them; JetBrains Mono and OpenDyslexic come from Debian packages.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dest="$root/third_party/prebuilt/fonts"

packages=(
    "@expo-google-fonts/atkinson-hyperlegible@0.4.1 sha512-Xr1XAguU7oEVHy28WxCBmdjPT2BNwH5lFZF2adHb9Cy6qtNgXwDzeAgvESkoq4mQmYW5RzqJZknqQxrTkEm0Xw=="
    "@expo-google-fonts/bricolage-grotesque@0.4.1 sha512-uijLLg+thOrFgw+gXtYA3dQJTBqqqleabcNFpamaYXqUUcbFe0J18C+4nfL0CyGzSJUicxUBLY4Zv7jdHmTGMA=="
)

source "$root/scripts/npm-package.sh"

mkdir -p "$dest"
for entry in "${packages[@]}"; do
    package=${entry% *}
    integrity=${entry#* }
    name=${package%@*}
    stamp="$dest/.$(echo "$package" | tr '/@' '__')"
    [[ -e "$stamp" ]] && continue

    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    fetchNpmPackage "$package" "$integrity" "$work"
    find "$work/package" -name '*.ttf' -exec cp {} "$dest/" \;
    cp "$work/package/LICENSE_FONT" "$dest/LICENSE-${name##*/}" 2>/dev/null || true
    rm -rf "$work"
    trap - EXIT
    touch "$stamp"
    echo "fonts: unpacked $package"
done
