# Sourced by scripts/deps.d/*.sh. fetchNpmPackage NAME@VERSION INTEGRITY DIR: fetches the package
# tarball with npm, refuses it unless its sha512 matches the pinned registry integrity, and
# unpacks it as DIR/package.
fetchNpmPackage() {
    local package=$1 integrity=$2 work=$3
    if ! command -v npm >/dev/null; then
        echo "install-deps: npm is needed to fetch $package" >&2
        return 1
    fi
    (cd "$work" && npm pack --silent "$package" >/dev/null)
    local tarball actual
    tarball=$(ls "$work"/*.tgz)
    # node comes with npm, so the digest needs nothing else installed.
    actual="sha512-$(node -e 'process.stdout.write(require("crypto").createHash("sha512").update(require("fs").readFileSync(process.argv[1])).digest("base64"))' "$tarball")"
    if [[ "$actual" != "$integrity" ]]; then
        echo "install-deps: $package does not match its pinned integrity" >&2
        return 1
    fi
    tar -xzf "$tarball" -C "$work"
    rm -f "$tarball"
}
