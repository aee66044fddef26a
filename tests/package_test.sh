#!/usr/bin/env bash
# package_test.sh: the Debian package and the tarball, as the package
# workflow makes them (it runs here), unpacked and not installed. The .deb
# has no Depends, and it names the musl linked in under Static-Built-Using,
# not Built-Using. It holds the stripped static program, the man page, the
# copyright, the changelog and the completions, zsh's in vendor-completions
# as under the prefix /usr. The whole suite passes against the program that
# it holds. The checksums pass with README's command, and version_test.sh
# passes.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
rm -rf build/package/packages
cmake --workflow --preset package >/dev/null
deb=(build/package/packages/*.deb)
dpkg-deb --field "${deb[0]}" Package Version Architecture Depends Installed-Size Static-Built-Using
test -z "$(dpkg-deb --field "${deb[0]}" Depends)" || fail "the package has Depends"
musl_source=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' musl-dev)
test "$(dpkg-deb --field "${deb[0]}" Static-Built-Using)" = "$musl_source" ||
    fail "Static-Built-Using is not $musl_source"
test -z "$(dpkg-deb --field "${deb[0]}" Built-Using)" || fail "the package has Built-Using"
bash tests/version_test.sh .
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${deb[0]}" "$unpacked"
usr=$unpacked/usr/share
gzip -t "$usr/man/man1/run.1.gz"
grep -q '^License: ISC' "$usr/doc/run/copyright"
gzip -t "$usr/doc/run/changelog.gz"
for file in bash-completion/completions/run zsh/vendor-completions/_run \
    fish/vendor_completions.d/run.fish; do
    test -f "$usr/$file" || fail "the package holds no /usr/share/$file"
done
file "$unpacked/usr/bin/run"
file "$unpacked/usr/bin/run" | grep 'statically linked.*, stripped' >/dev/null ||
    fail "the program is not static and stripped"
RUN_LAUNCHER="$unpacked/usr/bin/run" ctest --preset package >build/package/unpacked-ctest.log 2>&1 ||
    { cat build/package/unpacked-ctest.log; fail "the suite against the packaged program"; }
grep '% tests passed' build/package/unpacked-ctest.log
# The tarball, to unpack anywhere, holds its files under
# run-VERSION-Linux-CPU/usr (version_test.sh looks for usr/bin/run there).
(cd build/package/packages && sha256sum -c run_*.deb.sha256 run-*.tar.gz.sha256)
echo "package_test.sh: passed"
