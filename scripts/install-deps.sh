#!/usr/bin/env bash
# Installs the Debian packages that building and running the two programs
# need (rsvg-convert among them, which renders the PNG icons from the SVGs;
# Qt Charts, with the OpenGL files its CMake package asks for but does not
# pull in, and Qt SVG for the report window's charts and their SVG export);
# with --tests also the test tools (a PostgreSQL server, a print
# service with a PDF printer, the two input-method frameworks, a virtual X
# display with a window manager for the window benchmarks, the accessibility
# bus with its Python client, the spreadsheet reader the export tests read
# their files back with, GoogleTest, Google Benchmark, lintian, groff for
# reading the manual pages as a terminal shows them, the AppStream
# checker, and nftables and iproute2, with which a test drops its server's
# packets inside a network namespace of its own).
# Only what is missing is installed; as root, or through sudo. Without
# either it says how to install them and stops.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
  libsodium-dev libicu-dev libsqlite3-dev libpq-dev libxlsxwriter-dev libsimdjson-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  fonts-wqy-microhei fonts-arphic-uming fontconfig
  xdg-utils librsvg2-bin
)
test_packages=(
  postgresql-15 postgresql-client-15 locales nftables iproute2
  libgtest-dev libbenchmark-dev
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  dpkg-dev desktop-file-utils lintian appstream groff-base
  xvfb xauth openbox python3-openpyxl
  at-spi2-core python3-pyatspi
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6 dbus-daemon dbus-x11
  ibus ibus-libpinyin libglib2.0-bin dconf-service dconf-gsettings-backend
)
tests=false
case "${1:-}" in
"") ;;
--tests)
  packages+=("${test_packages[@]}")
  tests=true
  ;;
*)
  echo "usage: $0 [--tests]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The tests start a server whose messages are Chinese, which needs the
# zh_CN.UTF-8 locale of the system (generated once, as root; without it those
# tests are skipped).
chinese_locale() {
  if $tests && ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8' && [ "$(id -u)" -eq 0 ] &&
    [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null 2>&1; then
    sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  fi
}
chinese_locale

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "These packages are missing: ${missing[*]}"
      echo "Installing them needs root, and sudo is not available. Install them as root with:"
      echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
      echo "then run this command again."
    } >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
chinese_locale
