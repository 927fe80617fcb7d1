#!/usr/bin/env bash
# An installation, checked from outside the build tree:
#   check_installed.sh --install BUILD_FOLDER   cmake --install into a temporary root (DESTDIR)
#   check_installed.sh --deb PACKAGE.deb        the Debian package unpacked with dpkg-deb -x
# Both need no root. The programs run from the temporary root with an empty working folder and a
# working directory far from the build tree, so that nothing of the build can stand in.
set -uo pipefail
mode="${1:-}" what="${2:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
mkdir -p "$root" "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"

case "$mode" in
  --install)
    DESTDIR="$root" cmake --install "$what" --prefix /usr >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log"; echo "cmake --install fehlgeschlagen"; exit 1; } ;;
  --deb)
    [ -f "$what" ] || { echo "kein Paket: $what"; exit 1; }
    dpkg-deb -x "$what" "$root" || { echo "dpkg-deb -x fehlgeschlagen"; exit 1; }
    fields="$(dpkg-deb -f "$what" Package Version Depends Recommends)"
    echo "$fields"
    depends="$(sed -n 's/^Depends: //p' <<<"$fields")"
    # The libraries the programs link must be named as packages, and so must the window's plugins.
    for needed in libc6 libsqlite3 libzip libexpat1 libicu libssl libqt6widgets6 qt6-qpa-plugins; do
      grep -q "$needed" <<<"$depends" || { echo "Abhängigkeit fehlt: $needed"; exit 1; }
    done ;;
  *)
    echo "Aufruf: $0 --install BUILDORDNER | --deb PAKET.deb" >&2
    exit 2 ;;
esac

fail=0
expect_file() { [ -s "$root/$1" ] || { echo "fehlt: /$1"; fail=1; }; }
expect_file usr/bin/brivano_export
expect_file usr/bin/brivano_gui
expect_file usr/share/brivano-kavunde/docs/BrivanoKavunde_Hilfe.pdf
expect_file usr/share/brivano-kavunde/assets/brivano.ico
expect_file usr/share/applications/brivano-kavunde.desktop
expect_file usr/share/icons/hicolor/scalable/apps/brivano-kavunde.svg
for size in 16 22 24 32 48 64 128 256; do
  expect_file "usr/share/icons/hicolor/${size}x${size}/apps/brivano-kavunde.png"
done
for example in windparks.csv vereine.xlsx bibliothek.sqlite; do
  expect_file "usr/share/doc/brivano-kavunde/examples/$example"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/brivano-kavunde.desktop" || fail=1
fi

run() {  # program, arguments...: runs it from the root with nothing of the build around
  (cd "$scratch" && env -u BRIVANO_BUILD BRIVANO_HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
    QT_QPA_PLATFORM=offscreen "$root/usr/bin/$@")
}
version="$(run brivano_export --version 2>&1)" || { echo "brivano_export --version: $version"; fail=1; }
echo "brivano_export --version: $version"
grep -q '[0-9]\+\.[0-9]\+\.[0-9]\+' <<<"$version" || { echo "keine Versionsnummer"; fail=1; }
gui_version="$(run brivano_gui --version 2>&1)" || { echo "brivano_gui --version: $gui_version"; fail=1; }
[ "$gui_version" = "$version" ] || { echo "brivano_gui --version weicht ab: $gui_version"; fail=1; }
# The command line reads an installed example on its own.
inspected="$(run brivano_export inspect "$root/usr/share/doc/brivano-kavunde/examples/windparks.csv" 2>&1)" ||
  { echo "inspect: $inspected"; fail=1; }
grep -q 'Windpark' <<<"$inspected" || { echo "inspect nennt den Windpark nicht: $inspected"; fail=1; }
[ $fail -eq 0 ] && echo "Installation in Ordnung."
exit $fail
