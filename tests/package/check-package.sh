#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a scratch
# root and checks it as a clinic's computer would meet it: the files where
# they belong, valid desktop entries, and the unpacked programs starting on an
# empty data folder named by Mirelto.conf, both using that one folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
pids=()

fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/mirelto_*.deb)
echo "package: $(basename "$deb")"

dpkg-deb -f "$deb" Package Depends Description | sed 's/^/  /'
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6sql6-sqlite libsodium fonts-wqy-microhei fonts-arphic-uming; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/lib/mirelto/Mirelto usr/lib/mirelto/start \
            usr/share/mirelto/help.html usr/share/mirelto/help-main.png \
            usr/share/applications/mirelto.desktop usr/share/applications/mirelto-start.desktop \
            usr/share/icons/hicolor/scalable/apps/mirelto.svg \
            usr/share/icons/hicolor/scalable/apps/mirelto-start.svg; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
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
