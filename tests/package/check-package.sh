#!/usr/bin/env bash
# Builds the Debian package from the source package as a user would from a
# fresh clone (dpkg-buildpackage -us -uc -b), checks the programs' hardening
# and the distribution's checkers, installs it into a scratch root with
# dpkg's own database, runs what it installed, and purges it again.
# check-package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

# The files a clone would hold, with the changes not yet committed, in a
# folder of the build that keeps its place from run to run: the compiler
# cache then finds the objects of the run before, since the compiler flags
# name that place.
out=$build/package
upstream=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -SVersion | sed 's/-[^-]*$//')
tree=$out/tessel-$upstream
rm -rf "$out"
mkdir -p "$tree"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard \
  | tar -C "$source_dir" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$tree" -xf -
# debhelper gives the build a home folder of its own, where the compiler
# cache would find neither its settings nor its objects: its folder is named.
if [ -d /usr/lib/ccache ]; then
  export PATH=/usr/lib/ccache:$PATH
  CCACHE_DIR=$(ccache --get-config cache_dir)
  export CCACHE_DIR
fi
(cd "$tree" && DEB_BUILD_OPTIONS=parallel=2 dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1 \
  || { tail -60 "$scratch/build.log" >&2; fail "dpkg-buildpackage failed"; }
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -SVersion)
deb=$out/tessel_${version}_$(dpkg --print-architecture).deb
changes=$out/tessel_${version}_$(dpkg --print-architecture).changes
[ -f "$deb" ] || fail "no $(basename "$deb"), made: $(ls "$out")"
# Every C++ file compiled with the stack protector and fortified functions
# of dpkg-buildflags (the Windows programs of the examples aside). A program
# whose every copy has a size the compiler proves in bounds keeps no
# checked call, so hardening-check cannot see fortification in a binary.
ninja -C "$tree"/obj-* -t commands | grep -- ' -c .*\.cpp$' >"$scratch/compiles"
[ -s "$scratch/compiles" ] || fail "the build compiled no C++ file"
! grep -v -- '-fstack-protector-strong .*-D_FORTIFY_SOURCE=[23] ' "$scratch/compiles" >&2 \
  || fail "compiled without the stack protector or fortified functions"

# No maintainer scripts: the desktop's caches follow through dpkg's triggers.
dpkg-deb -e "$deb" "$scratch/control"
[ "$(ls "$scratch/control" | tr '\n' ' ')" = "control md5sums " ] \
  || fail "control files beyond control and md5sums: $(ls "$scratch/control")"

# The libraries as dpkg-shlibdeps found them, and Qt's SVG plugins; what
# running and help need recommended; no build tool.
names() { dpkg-deb -f "$deb" "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ :].*//' | sort -u; }
depends=$(names Depends)
relations=$(names Depends; names Recommends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  grep -qx "$library" <<<"$depends" || fail "Depends lacks $library: $(dpkg-deb -f "$deb" Depends)"
done
for tool in cmake ninja-build g++ gcc nasm fp-utils librsvg2-bin dpkg-dev pkg-config qt6-base-dev; do
  ! grep -qx "$tool" <<<"$relations" || fail "depends on the build tool $tool"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for wanted in wine wine32 xchm "xterm | x-terminal-emulator" fonts-wine fonts-liberation fonts-dejavu-core; do
  [[ ", $recommends," == *", $wanted,"* ]] || fail "Recommends lacks $wanted: $recommends"
done

# Installed as dpkg installs it, into a root of its own, by any user; dpkg
# looks for ldconfig on the PATH.
root=$scratch/root
root_dpkg() { PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root "$@"; }
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
root_dpkg --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 \
  || { cat "$scratch/dpkg.log" >&2; fail "dpkg could not install the package"; }
usr=$root/usr

cli_version=$("$usr/bin/tessel-cli" --version)
[ "$cli_version" = "tessel-cli $upstream" ] || fail "package $version, program says \"$cli_version\""
changelog_version=$(zcat "$usr/share/doc/tessel/changelog.Debian.gz" | dpkg-parsechangelog -l- -SVersion)
[ "$changelog_version" = "$version" ] || fail "the changelog's newest entry is $changelog_version, the package $version"
metainfo=$usr/share/metainfo/org.example.tessel.metainfo.xml
grep -q "<release version=\"$upstream\" " "$metainfo" || fail "the metainfo has no release $upstream"
# Released under the MIT licence, which Debian's copyright format names Expat.
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no MIT licence"
sed -n '/^Files: \*$/,/^$/p' "$usr/share/doc/tessel/copyright" | grep -qx "License: Expat" \
  || fail "the copyright puts Tessel under no MIT (Expat) licence"
grep -qx "MIT License" "$source_dir/LICENSE" || fail "LICENSE is not the MIT licence"

"$usr/bin/tessel-cli" --help | grep -q "^Usage: tessel-cli" || fail "tessel-cli --help shows no usage"
"$usr/bin/tessel-cli" check "$usr/share/tessel/examples/hello/hello.llp" || fail "the installed example has findings"

# Installed, the workbench finds its console runner beside itself and its
# help in ../share/tessel; only in a build tree does the help lie beside it.
for file in bin/tessel bin/tessel-console bin/tessel-open share/tessel/Tessel.chm \
            share/tessel/examples/unfinished/unfinished.llp share/tessel/examples/tutorial/exit7.obj \
            share/applications/tessel.desktop share/mime/packages/tessel-project.xml \
            share/icons/hicolor/scalable/apps/tessel.svg share/doc/tessel/copyright \
            share/man/man1/tessel.1.gz share/man/man1/tessel-cli.1.gz; do
  [ -e "$usr/$file" ] || fail "missing /usr/$file"
done
[ ! -e "$usr/bin/Tessel.chm" ] || fail "the help lies beside the program"
size=$(od -An -tu1 -j16 -N8 "$usr/share/icons/hicolor/48x48/apps/tessel.png" | tr -s ' ')
[ "$size" = " 0 0 0 48 0 0 0 48" ] || fail "the 48 px icon measures$size"
# The hardening of dpkg-buildflags seen in each program: PIE, the stack
# protector, read-only relocations bound at start-up.
for program in tessel tessel-cli tessel-console; do
  ! readelf -S "$usr/bin/$program" | grep -q '\.symtab\|\.debug_\|\.comment' || fail "$program is not stripped"
  readelf -d "$usr/bin/$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not bound at start (BIND_NOW)"
  hardening-check --nofortify --nocfprotection "$usr/bin/$program" >"$scratch/hardening.log" 2>&1 \
    || { cat "$scratch/hardening.log" >&2; fail "$program lacks hardening"; }
done
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$usr/bin/tessel-open" "$usr/share/tessel/examples/hello/hello.llp" \
  >"$scratch/tessel.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$scratch/tessel.log" >&2; fail "the installed workbench did not keep running (status $status)"; }

# What dpkg recorded is what the package holds is what lies in the root.
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||; /^$/d' | sort >"$scratch/held"
root_dpkg -L tessel | grep -v '^/\.$' | sort >"$scratch/recorded"
(cd "$root" && find usr | sed 's|^|/|') | sort >"$scratch/present"
grep -qx /usr/bin/tessel-cli "$scratch/held" || fail "dpkg-deb -c lists no /usr/bin/tessel-cli"
! grep -q '\.bak$' "$scratch/held" || fail "the package ships backups: $(grep '\.bak$' "$scratch/held")"
diff "$scratch/held" "$scratch/recorded" >&2 || fail "dpkg recorded other files than the package holds"
diff "$scratch/held" "$scratch/present" >&2 || fail "the root holds other files than the package"

desktop-file-validate "$usr/share/applications/tessel.desktop" || fail "invalid desktop entry"
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 \
  || { cat "$scratch/appstream.log" >&2; fail "invalid AppStream metainfo"; }
# The MIME database as the shared-mime-info trigger builds it.
update-mime-database "$usr/share/mime" >/dev/null 2>&1 || fail "invalid MIME type"
grep -q "application/x-tessel-project:\*\.llp" "$usr/share/mime/globs" || fail "*.llp is not a Tessel project"
# The database is the trigger's, not the package's.
find "$usr/share/mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -r {} +

# lintian, pedantic tags included, finds nothing in the package or the upload.
lintian --pedantic "$deb" "$changes" >"$scratch/lintian.log" 2>"$scratch/lintian.err" \
  || { cat "$scratch/lintian.log" "$scratch/lintian.err" >&2; fail "lintian failed"; }
[ ! -s "$scratch/lintian.log" ] || { cat "$scratch/lintian.log" >&2; fail "lintian found tags"; }

# Purged, it leaves nothing of itself behind.
root_dpkg --purge tessel >"$scratch/dpkg.log" 2>&1 \
  || { cat "$scratch/dpkg.log" >&2; fail "dpkg could not purge the package"; }
left=$(find "$root" -mindepth 1 ! -path "$root/var" ! -path "$root/var/lib" ! -path "$root/var/lib/dpkg*")
[ -z "$left" ] || fail "left behind after purge: $left"
echo "package: $(basename "$deb") builds hardened from debian/, installs, runs, passes lintian, desktop-file-validate and appstreamcli, and purges clean"
