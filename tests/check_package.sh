#!/usr/bin/env bash
# Builds the Debian package from a build directory with CPack and checks it: its
# files with their owners and modes, its control fields, that the packaged engine
# runs and names the package's version, that the packaged manual page, changelog
# and copyright file are the repository's, and lintian's verdict where lintian is
# installed (no error, no warning but an accepted one; all it says is shown). Also checks that a plain
# install (make install) puts the engine in bin/ and the manual page in man6/ and
# nothing of the package's.
#
# Usage: check_package.sh <build directory> <source directory>
# Exit status 77 (a skip) on a system without dpkg-deb and dpkg-shlibdeps.
set -euo pipefail

build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)

for tool in dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # check <what> <expected> <actual>
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
    fail=1
  fi
}

# The package as make deb builds it (the engine and the compressed files brought up
# to date first), into a directory of this check's own.
cmake --build "$build" --target varnic deb_files >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }
(cd "$build" && cpack -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/out/*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || { echo "FAIL: no single .deb"; cat "$tmp/cpack.log"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Files, owners and modes (sizes and dates vary).
listing=$(dpkg-deb -c "$deb")
echo "$listing"
check "package contents" "drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/varnic
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/varnic/
-rw-r--r-- root/root ./usr/share/doc/varnic/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/varnic/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/varnic.6.gz" \
  "$(echo "$listing" | awk '{print $1, $2, $6}' | sort -k3)"

# Control fields. The version is the changelog's latest; the dependencies are
# the libraries the binary links, with their versions.
field() { dpkg-deb -f "$deb" "$1"; }
changelog_version=$(sed -n '1s/^varnic (\([^)]*\)).*/\1/p' "$src/docs/debian/changelog")
check "Package" "varnic" "$(field Package)"
check "Version (the changelog's)" "$changelog_version" "$(field Version)"
check "Architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
check "Section" "games" "$(field Section)"
check "Priority" "optional" "$(field Priority)"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6; do
  [[ ", $depends" == *", $lib ("* ]] || { echo "FAIL: Depends lacks $lib: $depends"; fail=1; }
done
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  { echo "FAIL: Maintainer is not 'name <address>': $(field Maintainer)"; fail=1; }
[ "$(field Description | wc -l)" -ge 2 ] || { echo "FAIL: no long description"; fail=1; }

# The packaged engine runs (stripped) and its name gives the package's version:
# "Varnic 1.0 beta 64bit by ..." is version 1.0~beta.
dpkg-deb -x "$deb" "$tmp/root"
banner=$("$tmp/root/usr/games/varnic" --version)
echo "packaged engine: $banner"
version=$(echo "$banner" | sed -n 's/^Varnic \(.*\) by .*$/\1/p' | sed 's/ 64bit$//; s/ /~/g')
check "the engine's version" "$(field Version)" "$version"
check "packaged manual page" "$(cat "$src/docs/varnic.6")" "$(gzip -dc "$tmp/root/usr/share/man/man6/varnic.6.gz")"
check "packaged changelog" "$(cat "$src/docs/debian/changelog")" "$(gzip -dc "$tmp/root/usr/share/doc/varnic/changelog.gz")"
check "packaged copyright" "$(cat "$src/docs/debian/copyright")" "$(cat "$tmp/root/usr/share/doc/varnic/copyright")"

# make install: bin/ and man6/ under the prefix, within DESTDIR.
DESTDIR="$tmp/inst" cmake --install "$build" --prefix /opt/varnic >/dev/null
check "plain install" "./opt/varnic/bin/varnic
./opt/varnic/share/man/man6/varnic.6" "$(cd "$tmp/inst" && find . -type f | sort)"

# No error, and no warning but the accepted one: the engine is linked at a fixed
# address (no PIE) on purpose, for speed (CMakeLists.txt, VARNIC_PIE).
accepted_warnings=hardening-no-pie
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning --suppress-tags "$accepted_warnings" "$deb" \
      >"$tmp/lintian.log" 2>&1; then
    echo "FAIL: lintian reports an error or a new warning"
    fail=1
  fi
  # Everything it has to say, the accepted warning and the notes included. As
  # root it says it would rather not run; that line is no finding.
  lintian -I "$deb" 2>&1 | grep -v '^running with root privileges' || true
else
  echo "lintian is not installed: its check skipped"
fi

[ "$fail" -eq 0 ] && echo "package check passed"
exit "$fail"
