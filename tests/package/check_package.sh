#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it: the file list, the desktop entry
# (desktop-file-validate), the dependencies computed from the binaries, the man page, and that the
# bash completion offers every command kelvora-cli lists in its help.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB did not make a package"; }
deb=$(ls "$work"/out/kelvora_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no kelvora_*.deb in $work/out"
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
expected=(
  /usr/bin/kelvora
  /usr/bin/kelvora-cli
  /usr/share/applications/kelvora.desktop
  /usr/share/icons/hicolor/scalable/apps/kelvora.svg
  /usr/share/man/man1/kelvora-cli.1.gz
  /usr/share/man/man1/kelvora.1.gz
  /usr/share/bash-completion/completions/kelvora-cli
  /usr/share/doc/kelvora/copyright
  /usr/share/doc/kelvora/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kelvora.png")
done
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files" || fail "missing $f"
done
# Nothing of the build folder or the tests.
if grep -E '_test|/tests?/|CMakeFiles|\.a$' "$work/files"; then fail "build or test files in the package"; fi

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/kelvora.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Name=Kelvora智能排课系统' "$work/root/usr/share/applications/kelvora.desktop" || fail "desktop Name"
grep -qx 'Categories=Education;Office;' "$work/root/usr/share/applications/kelvora.desktop" || fail "Categories"
grep -q '^Exec=kelvora --from-menu' "$work/root/usr/share/applications/kelvora.desktop" || fail "Exec"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libxlsxwriter libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done

gzip -t "$work/root/usr/share/man/man1/kelvora-cli.1.gz" || fail "man page is not gzip"
man=$(zcat "$work/root/usr/share/man/man1/kelvora-cli.1.gz")
grep -q '^\.TH KELVORA-CLI 1' <<<"$man" || fail "man page header"
zcat "$work/root/usr/share/man/man1/kelvora.1.gz" | grep -q '^\.TH KELVORA 1' || fail "man page of kelvora"
zcat "$work/root/usr/share/doc/kelvora/changelog.gz" | head -1 | grep -q "^kelvora ($(dpkg-deb -f "$deb" Version))" ||
  fail "the changelog does not start with this version"

# The long description within 80 columns; a maintainer address with a real host part.
dpkg-deb -f "$deb" Description | awk 'length > 80 { bad = 1; print "too long: " $0 } END { exit bad }' ||
  fail "description lines longer than 80 columns"
! dpkg-deb -f "$deb" Description | grep -q '^ ;' || fail "list separators in the description"
dpkg-deb -f "$deb" Maintainer | grep -Eq '<[^@>]+@[^@>]+\.[a-z]+>' || fail "maintainer address"
dpkg-deb -f "$deb" Maintainer | grep -qv 'localhost' || fail "maintainer address on localhost"

# Lintian, where installed (scripts/deps.sh installs it): no errors and no warnings.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"
fi

# Every command of the help text is completed, and documented in the man page.
commands=$("$build/bin/kelvora-cli" --help | awk '/^commands:/{on=1;next} on && /^  [a-z]/{print $1}' | sort -u)
[ -n "$commands" ] || fail "no commands in kelvora-cli --help"
completion="$work/root/usr/share/bash-completion/completions/kelvora-cli"
bash -n "$completion" || fail "completion script does not parse"
offered=$(sed -n 's/^ *local commands="\(.*\)"$/\1/p' "$completion")
for c in $commands; do
  [[ " $offered " == *" $c "* ]] || fail "completion does not offer the command $c"
  escaped=${c//-/\\-}
  grep -qF -e ".B $c" -e "\\fB$escaped " -e "\\fB$escaped\\fR" <<<"$man" ||
    fail "man page does not describe the command $c"
done
echo "checked $(wc -l <"$work/files") entries, $(wc -w <<<"$commands") commands"
