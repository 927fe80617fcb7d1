#!/usr/bin/env bash
# Runs the workbench executable the way a user starts it and checks what the process does.
set -u
exe="$1"
work=$(mktemp -d)
trap 'kill $first 2>/dev/null; rm -rf "$work"' EXIT
export BRIVANO_HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
export LOCALAPPDATA="$work/local"
export TEMP="$work" TMP="$work"
unset TMPDIR
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
fails=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: expected [$2], got [$1]"; fails=$((fails+1)); else echo "ok: $3"; fi; }

out=$("$exe" --version); rc=$?
check "$rc" 0 "--version exit status"
check "$out" "Brivano Kavunde 0.9.7" "--version text"
check "$([ -d "$BRIVANO_HOME" ] && echo yes)" yes "working folder created before the command line is read"
check "$([ -e "$LOCALAPPDATA" ] && echo yes || echo no)" no "--version writes no identity"

out=$("$exe" --help); rc=$?
check "$rc" 0 "--help exit status"
check "$(printf '%s\n' "$out" | head -1)" "usage: brivano_gui [-h] [--version]" "--help usage line"

err=$("$exe" --unbekannt 2>&1 >/dev/null); rc=$?
check "$rc" 2 "unknown option exit status"
check "$(printf '%s\n' "$err" | tail -1)" "brivano_gui: Fehler: unbekannte Argumente: --unbekannt" "unknown option message"

# The first instance runs; a second start ends at once with 0 and leaves the first running.
"$exe" >"$work/first.log" 2>&1 &
first=$!
for _ in $(seq 1 100); do
  [ -s "$LOCALAPPDATA/MorvekSoftware/Brivano Kavunde/installation-id.txt" ] && break
  sleep 0.1
done
check "$(kill -0 $first 2>/dev/null && echo running)" running "first instance runs"
start=$(date +%s%N)
timeout 20 "$exe"; rc=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
check "$rc" 0 "second instance exit status"
check "$([ $elapsed -lt 10000 ] && echo quick)" quick "second instance ends at once (${elapsed} ms)"
check "$(kill -0 $first 2>/dev/null && echo running)" running "first instance unaffected"
id=$(cat "$LOCALAPPDATA/MorvekSoftware/Brivano Kavunde/installation-id.txt")
check "$(printf '%s' "$id" | grep -Ec '^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$')" 1 "identity written"
kill $first; wait $first 2>/dev/null

# After the first ended, a new start takes the guard again.
"$exe" >/dev/null 2>&1 &
first=$!
sleep 1.5
check "$(kill -0 $first 2>/dev/null && echo running)" running "new start after the first ended"
kill $first; wait $first 2>/dev/null

# No usable working folder: the German error and no window.
touch "$work/blocker"
err=$(BRIVANO_HOME="$work/blocker/x" HOME="$work/blocker" XDG_DOCUMENTS_DIR="$work/blocker/d" "$exe" 2>&1); rc=$?
check "$rc" 1 "no working folder exit status"
check "$(printf "%s\n" "$err" | head -1)" "Kein beschreibbarer Arbeitsordner für Brivano gefunden." "no working folder message"

# No screen at all (started over ssh): a German message naming the command line, status 1, not
# Qt's English abort.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" 2>&1); rc=$?
check "$rc" 1 "no display exit status"
check "$(printf '%s\n' "$err" | head -1)" "Brivano Kavunde: Kein Bildschirm verfügbar (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt), das Fenster kann nicht geöffnet werden." "no display message"
check "$(printf '%s\n' "$err" | grep -c 'brivano_export')" 1 "no display message names brivano_export"
check "$(printf '%s\n' "$err" | grep -ci 'qt\.qpa\|could not')" 0 "no English abort"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --version 2>&1); rc=$?
check "$rc" 0 "--version needs no display"

[ $fails -eq 0 ]
