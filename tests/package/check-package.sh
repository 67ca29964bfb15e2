#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a scratch
# root and checks it as a clinic's computer and Debian would meet it: lintian
# without errors or warnings, the files where they belong with their modes,
# stripped and hardened programs, valid desktop entries and AppStream entry,
# and the unpacked programs starting on an empty data folder named by
# Mirelto.conf, both using that one folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
pids=()

fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/mirelto_*.deb)
echo "package: $(basename "$deb")"

# Reproducible: made again a moment later, the package is the same bytes
# (its files carry the date of the changelog's last entry, not the build's).
sleep 1
(cd "$build" && cpack -G DEB -B "$work/again" >"$work/cpack-again.log" 2>&1) || { cat "$work/cpack-again.log"; fail "cpack again"; }
cmp -s "$deb" "$work"/again/mirelto_*.deb || fail "two packages made from the same build differ"

dpkg-deb -f "$deb" Package Depends Recommends Suggests Description | sed 's/^/  /'
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6sql6-sqlite libsodium fonts-wqy-microhei fonts-arphic-uming; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for wanted in libqt6sql6-psql xdg-utils; do
  grep -q "$wanted" <<<"$recommends" || fail "Recommends lacks $wanted"
done
grep -q xdg-utils <<<"$depends" && fail "xdg-utils belongs in Recommends, not Depends"
suggests=$(dpkg-deb -f "$deb" Suggests)
for wanted in "fcitx5-chinese-addons | ibus-libpinyin" cups postgresql-client; do
  grep -qF "$wanted" <<<"$suggests" || fail "Suggests lacks $wanted"
done
version=$(dpkg-deb -f "$deb" Version)

# Debian's own check of the package, pedantic and with its hints shown: no
# error and no warning; what it only hints at is printed, and what the
# package asks it to accept carries a reason in its overrides.
lintian --pedantic --info --display-level '>=pedantic' --show-overrides --tag-display-limit 0 \
  "$deb" >"$work/lintian.log" 2>&1 || true
grep -E '^[IP]: ' "$work/lintian.log" | sed 's/^/  lintian hint: /' || true
if grep -Eq '^[EW]: ' "$work/lintian.log"; then
  cat "$work/lintian.log"
  fail "lintian reports errors or warnings"
fi
if ! grep -q '^O: .*package-contains-documentation-outside-usr-share-doc' "$work/lintian.log"; then
  cat "$work/lintian.log"
  fail "the override of the manual's place is not installed or not applied"
fi

# Files and folders belong to root, and only the two programs are executable.
while read -r mode owner _ _ _ path _; do
  path=${path#./}
  [ "$owner" = root/root ] || fail "/$path is owned by $owner"
  case "$mode" in
  d*) [ "$mode" = drwxr-xr-x ] || fail "folder /$path has mode $mode" ;;
  l*) ;;
  *)
    case "$path" in
    usr/lib/mirelto/Mirelto | usr/lib/mirelto/start) expected=-rwxr-xr-x ;;
    *) expected=-rw-r--r-- ;;
    esac
    [ "$mode" = "$expected" ] || fail "/$path has mode $mode, not $expected"
    ;;
  esac
done < <(dpkg-deb -c "$deb")

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/lib/mirelto/Mirelto usr/lib/mirelto/start \
            usr/share/mirelto/help.html usr/share/mirelto/help-main.png \
            usr/share/doc/mirelto/copyright usr/share/doc/mirelto/changelog.gz \
            usr/share/man/man1/mirelto.1.gz usr/share/man/man1/mirelto-start.1.gz \
            usr/share/man/zh_CN/man1/mirelto.1.gz usr/share/man/zh_CN/man1/mirelto-start.1.gz \
            usr/share/metainfo/org.mirelto.mirelto.metainfo.xml usr/share/lintian/overrides/mirelto \
            usr/share/applications/org.mirelto.mirelto.desktop usr/share/applications/org.mirelto.mirelto_start.desktop \
            usr/share/icons/hicolor/scalable/apps/mirelto.svg \
            usr/share/icons/hicolor/scalable/apps/mirelto-start.svg; do
  [ -f "$root/$file" ] || fail "missing /$file"
done

# Stripped, hardened programs: no symbol table, symbols bound at start, a
# read-only relocation table, stack protection. readelf's output is read
# whole first: grep -q stopping early would end readelf by SIGPIPE, which
# pipefail counts as a failure.
for program in Mirelto start; do
  file="$root/usr/lib/mirelto/$program"
  sections=$(readelf -S "$file")
  ! grep -Eq '\.(symtab|debug_info)' <<<"$sections" || fail "$program is not stripped"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -d "$file")" || fail "$program is not linked with -z now"
  grep -q GNU_RELRO <<<"$(readelf -lW "$file")" || fail "$program has no read-only relocations"
  grep -q __stack_chk_fail <<<"$(readelf --dyn-syms -W "$file")" || fail "$program has no stack protection"
done

# The software centres' entry: valid, naming an entry of the package and
# this version, which the changelog names too.
metainfo="$root/usr/share/metainfo/org.mirelto.mirelto.metainfo.xml"
appstreamcli validate --no-net --strict "$metainfo" || fail "the AppStream entry"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "the AppStream entry launches $launchable"
id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
[ "$launchable" = "$id.desktop" ] || fail "the desktop entry $launchable is not named after the AppStream id $id"
for entry in "$root"/usr/share/applications/*.desktop; do
  grep -qx 'StartupNotify=true' "$entry" || fail "$(basename "$entry") lacks StartupNotify"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream entry lacks release $version"
changelog_version=$(zcat "$root/usr/share/doc/mirelto/changelog.gz" | sed -n '1s/^mirelto (\(.*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's last version is $changelog_version, not $version"
[ "$(readlink "$root/usr/bin/mirelto")" = "../lib/mirelto/Mirelto" ] || fail "usr/bin/mirelto link"
[ "$(readlink "$root/usr/bin/mirelto-start")" = "../lib/mirelto/start" ] || fail "usr/bin/mirelto-start link"
[ "$(readlink "$root/usr/share/doc/mirelto/manual")" = "../../mirelto" ] || fail "usr/share/doc/mirelto/manual link"
if dpkg-deb -c "$deb" | grep -Eq 'Test|tst_|_bench|\.mdb|\.sjk'; then
  fail "the package holds tests, benchmarks or data files"
fi
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entries"

# A user with an empty home; the clinic's folder comes from Mirelto.conf.
home="$work/home"
data="$work/clinic data"
mkdir -p "$home/.config"
printf 'DataFolder=%s\n' "$data" >"$home/.config/Mirelto.conf"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CONFIG_DIRS="$work/no-system-config" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 "$@" &
  pids=($!)
}
stop() {
  kill -TERM "${pids[0]}"
  local status=0
  wait "${pids[0]}" || status=$?
  [ "$status" -eq 0 ] || fail "$1 did not exit cleanly on SIGTERM (status $status)"
}

run "$root/usr/bin/mirelto"
for _ in $(seq 100); do
  [ -f "$data/Start.sjk" ] && [ -f "$data/Adjust.mdb" ] && [ -f "$data/New.mdb" ] && break
  sleep 0.1
done
for file in Start.sjk Adjust.mdb New.mdb; do
  [ -f "$data/$file" ] || fail "Mirelto's first run did not make $file in the configured folder"
done
sleep 0.5
stop Mirelto
before=$(md5sum "$data"/* | sort)

run "$root/usr/bin/mirelto-start"
sleep 2
stop start
[ "$(md5sum "$data"/* | sort)" = "$before" ] || fail "the setup program changed the data files"
[ ! -e "$home/.local/share/Mirelto" ] || fail "a program used the user's folder instead of the configured one"
[ ! -e "$root/usr/lib/mirelto/New.mdb" ] || fail "data files beside the installed program"

echo "1 passed, 0 failed"
