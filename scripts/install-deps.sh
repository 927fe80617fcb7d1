#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and running need.
# Idempotent and non-interactive; works as root or through sudo; skips what is installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang llvm libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n libgl1-mesa-dev
  libsqlite3-dev sqlite3
  libzip-dev zipcmp
  libexpat1-dev
  nlohmann-json3-dev
  libicu-dev
  libssl-dev
  libgif-dev libimagequant-dev
  libswscale-dev libavutil-dev
  ffmpeg
  xvfb xauth x11-apps imagemagick
  fonts-dejavu-core fonts-liberation fontconfig
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-pandas python3-openpyxl
  poppler-utils desktop-file-utils dpkg-dev
  time locales clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Tests run the number paths under a German desktop locale too.
ensure_german_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then return 0; fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_german_locale
  echo "install-deps: alles installiert."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installiere ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_german_locale
