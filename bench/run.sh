#!/usr/bin/env bash
# Runs every benchmark beside its baseline and prints the ratios: bench/run.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build-bench}" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/qvl-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "== record store and ZIP lookup"
"$build/bench/store_bench" "$work/store" "$root/data/zips.db"

echo
echo "== address book printout"
"$build/bench/print_bench" "$work/print"

echo
echo "== record list browser on a pseudo-terminal"
"$build/bench/browser_bench" "$work/browser"

echo
echo "== export, import and search"
"$build/bench/interchange_bench" "$work/interchange"

echo
echo "== qvl sync with a vCard folder"
"$build/bench/sync_bench" "$work/sync"

echo
echo "== qvl birthdays: the list and a calendar folder"
"$build/bench/birthdays_bench" "$work/birthdays"

echo
echo "== the folder lock at start-up"
"$build/bench/lock_bench" "$work/lock"

if [ -x "$build/qvl" ] && command -v python3 >/dev/null; then
  echo
  echo "== main menu on a pseudo-terminal"
  python3 "$root/bench/menu_terminal.py" "$build/qvl" "$root/data/zips.db"
  echo
  echo "== record entry form on a pseudo-terminal"
  python3 "$root/bench/form_terminal.py" "$build/qvl" "$root/data/zips.db"
  echo
  echo "== waiting for a key: wake-ups and CPU"
  python3 "$root/bench/idle_terminal.py" "$build/qvl" "$root/data/zips.db"
fi
