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
# The report window links Qt Charts and Qt SVG: the package needs their libraries.
for needed in libqt6widgets6 libqt6charts6 libqt6svg6 libqt6sql6-sqlite libsodium fonts-wqy-microhei fonts-arphic-uming; do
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

# Beside each SVG icon, a PNG of each usual size, as large as its folder says.
for size in 16 24 32 48 64 128 256; do
  for icon in mirelto mirelto-start; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "missing the ${size}x${size} icon $icon.png"
    # The PNG signature, then the header's width and height (big-endian).
    read -r -a bytes <<<"$(od -An -tu1 -N24 "$png" | tr '\n' ' ')"
    [ "${bytes[1]} ${bytes[2]} ${bytes[3]}" = "80 78 71" ] || fail "${size}x${size}/apps/$icon.png is no PNG"
    shape=$(((bytes[18] << 8) | bytes[19]))x$(((bytes[22] << 8) | bytes[23]))
    [ "$shape" = "${size}x${size}" ] || fail "${size}x${size}/apps/$icon.png is $shape"
  done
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
# Every entry of the changelog is a release of the AppStream entry, of the
# same day, newest first.
changelog_releases=$(zcat "$root/usr/share/doc/mirelto/changelog.gz" | while IFS= read -r line; do
  case "$line" in
  "mirelto ("*) release=${line#mirelto (} && release=${release%%)*} ;;
  " -- "*) echo "$release $(date -u -d "${line##*>  }" +%F)" ;;
  esac
done)
metainfo_releases=$(sed -n 's|.*<release version="\([^"]*\)" date="\([^"]*\)".*|\1 \2|p' "$metainfo")
[ -n "$changelog_releases" ] || fail "no entry read from the changelog"
[ "$metainfo_releases" = "$changelog_releases" ] ||
  fail "the AppStream releases ($metainfo_releases) are not the changelog's ($changelog_releases)"
[ "$(readlink "$root/usr/bin/mirelto")" = "../lib/mirelto/Mirelto" ] || fail "usr/bin/mirelto link"
[ "$(readlink "$root/usr/bin/mirelto-start")" = "../lib/mirelto/start" ] || fail "usr/bin/mirelto-start link"
[ "$(readlink "$root/usr/share/doc/mirelto/manual")" = "../../mirelto" ] || fail "usr/share/doc/mirelto/manual link"
if dpkg-deb -c "$deb" | grep -Eq 'Test|tst_|_bench|\.mdb|\.sjk'; then
  fail "the package holds tests, benchmarks or data files"
fi
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entries"

# The papers give the data-folder rule the programs follow, in its order:
# --help of both installed commands, the manual pages (English and Chinese),
# the manual and the README. Each text is read with its line breaks, roff's
# escapes and HTML tags taken out.
rule_zh=(MIRELTO_DATA_DIR /etc/xdg/Mirelto.conf '~/.config/Mirelto.conf' 程序自己的文件夹
         编译生成的文件夹 系统文件夹 '~/.local/share/Mirelto')
rule_en=(MIRELTO_DATA_DIR /etc/xdg/Mirelto.conf '~/.config/Mirelto.conf' "program's own folder"
         'build folder' 'system folder' '~/.local/share/Mirelto')
plain() { sed -e 's/\\f[BIRP]//g; s/\\[%:c&]//g; s/\\-/-/g; s/<[^>]*>//g' | tr -s ' \n\t' '   '; }
follows_rule() {
  local name=$1 text=$2 marker
  shift 2
  for marker in "$@"; do
    [[ $text == *"$marker"* ]] ||
      fail "$name does not give the data-folder rule as the programs follow it: \"$marker\" missing or out of order"
    text=${text#*"$marker"}
  done
}
helps=()
for command in mirelto mirelto-start; do
  help=$(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$root/usr/bin/$command" --help) || fail "$command --help"
  grep -q "^用法：$command " <<<"$help" || fail "$command --help does not name the command $command"
  follows_rule "$command --help" "$(plain <<<"$help")" "${rule_zh[@]}"
  follows_rule "man $command" "$(zcat "$root/usr/share/man/man1/$command.1.gz" | sed -n '/^\.SH FILES/,$p' | plain)" \
    "${rule_en[@]}"
  follows_rule "man zh_CN $command" \
    "$(zcat "$root/usr/share/man/zh_CN/man1/$command.1.gz" | sed -n '/^\.SH 文件/,$p' | plain)" "${rule_zh[@]}"
  rule=${help#*数据文件夹：}
  helps+=("${rule%%出错信息*}")
done
[ "${helps[0]}" = "${helps[1]}" ] || fail "the two commands' --help give different rules"
follows_rule "the manual" "$(sed -n '/八、数据文件/,$p' "$root/usr/share/mirelto/help.html" | plain)" "${rule_zh[@]}"
readme="$(dirname "$0")/../../README.md"
follows_rule "the README" "$(sed -n '/^## Data$/,$p' "$readme" | plain)" "${rule_en[@]}"
# The setup program is named by its installed command, mirelto-start; the
# bare "start" is only the program's file in a build (build/bin/start).
for text in usr/share/mirelto/help.html usr/share/man/zh_CN/man1/mirelto.1.gz \
            usr/share/man/zh_CN/man1/mirelto-start.1.gz; do
  if zcat -f "$root/$text" | LC_ALL=C.UTF-8 grep -nP '(?<![-/\w.])start(?![-\w])'; then
    fail "/$text names the setup program start, not mirelto-start"
  fi
done

# The Chinese manual pages as a terminal shows them, 60 and 80 columns wide:
# no blank between two Chinese characters (where a source line ended) and no
# line too long to break.
cjk='[\p{Han}\x{3000}-\x{303F}\x{FF00}-\x{FFEF}]'
for page in mirelto mirelto-start; do
  for width in 60 80; do
    shown=$(zcat "$root/usr/share/man/zh_CN/man1/$page.1.gz" |
      LC_ALL=C.UTF-8 groff -k -Tutf8 -mandoc -rLL="${width}n" -P-cbou -ww 2>"$work/groff.log") ||
      fail "groff cannot set the Chinese manual page $page"
    [ ! -s "$work/groff.log" ] || { cat "$work/groff.log"; fail "groff warns on the Chinese page $page, $width wide"; }
    if LC_ALL=C.UTF-8 grep -P "$cjk +$cjk" <<<"$shown"; then
      fail "the Chinese page $page, $width columns wide, shows a blank between two Chinese characters"
    fi
  done
done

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
