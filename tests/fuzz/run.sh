#!/usr/bin/env bash
# Builds the fuzzers with clang's libFuzzer and runs them side by side for a while:
#   tests/fuzz/run.sh [SECONDS] [FUZZER...]
# Not part of the test command; run it after changing a reader. Each fuzzer keeps its corpus
# in build-fuzz/corpus-NAME; a crash leaves its input in build-fuzz/NAME-crash-*.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
shift || true
out="$root/build-fuzz"
mkdir -p "$out/obj"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -I"$root/src" -I"$root/tests")

# The system's modules, once each: every reader fuzzed sits on the file layer and the screen
# kit, and the record readers on most of the rest. The terminal presenter stays out.
mapfile -t sources < <(cd "$root/src" && find . -name '*.cpp' ! -name main.cpp \
                         ! -name terminal_presenter.cpp | sort)
objects=()
stale=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(echo "${src#./}" | tr / _).o"
  objects+=("$obj")
  if [ ! -e "$obj" ] || [ "$root/src/$src" -nt "$obj" ] || \
     [ -n "$(find "$root/src" -name '*.h' -newer "$obj" -print -quit)" ]; then
    stale+=("$root/src/$src" "$obj")
  fi
done
export FUZZ_FLAGS="${flags[*]}"
[ ${#stale[@]} -eq 0 ] || printf '%s\n' "${stale[@]}" |
  xargs -P "$(nproc)" -n 2 sh -c 'clang++ $FUZZ_FLAGS -c "$1" -o "$2"' compile

fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(key_decoder_fuzz ini_file_fuzz contact_readers_fuzz contact_record_fuzz
                                   zip_database_fuzz record_browser_fuzz sync_state_fuzz
                                   vcard_rewrite_fuzz)
pids=()
for fuzzer in "${fuzzers[@]}"; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/$fuzzer.cpp" "${objects[@]}" \
    -o "$out/$fuzzer" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

# Starting points the fuzzers would take long to grow on their own: small books of real
# records in both book kinds, and a zips.db of a few entries in order.
seed() {  # fuzzer, name, python expression of the bytes
  local dir="$out/corpus-$1"
  mkdir -p "$dir"
  [ -e "$dir/seed-$2" ] || python3 -c "import sys; sys.stdout.buffer.write($3)" > "$dir/seed-$2"
}
if command -v python3 > /dev/null; then
  fields='[5,8,20,40,60,60,60,25,2,10,25,25,25,25,60,60,60,60,10,10]'
  rec="lambda *v: b''.join(bytes([len(t)]) + t + bytes(c - len(t)) for t, c in zip(list(v) + [b'']*20, $fields))"
  book="(lambda r: r(b'00001', b'01/02/99', b'Ann', b'Lee', b'Acme', b'1 Main St', b'', b'Springfield', b'IL', b'62701') + r(b'00002', b'', b'Al', b'Moss', b'Beta') + r(b'00003', b'', b'', b'', b'Gamma Corp'))($rec)"
  seed contact_record_fuzz personal "b'\\x00' + $book"
  seed contact_record_fuzz business "b'\\x01' + $book + b'torn'"
  lines="b''.join(bytes([71]) + (b'Name%04d, Al' % i).ljust(40) + b' : Springfield       IL \\xb3 %05d' % i + b' ' * 9 for i in range(1, 31))"
  seed record_browser_fuzz thirty "bytes([6]) + b'\\x00\\x51\\x00\\x49N\\r' + $lines"
  seed zip_database_fuzz seven "b'\\x00' + (1007).to_bytes(4, 'little') + b''.join(z.to_bytes(4, 'little') + bytes([0x71, 0x6f, 0xbc, 0xbe, 0x4b]) + bytes(7) + b'NY' for z in [1001, 1002, 1005, 1010, 1020, 1030, 1040])"
fi

for fuzzer in "${fuzzers[@]}"; do
  mkdir -p "$out/corpus-$fuzzer"
  # A book of a dozen records and a little over is enough to reach every path.
  max_len=1024
  [ "$fuzzer" = contact_record_fuzz ] && max_len=$((670 * 12 + 100))
  # Lines enough to page a 15-row window twice.
  [ "$fuzzer" = record_browser_fuzz ] && max_len=$((81 * 40 + 256))
  # A state of a few pairs; two cards of a phone's size.
  [ "$fuzzer" = sync_state_fuzz ] && max_len=2048
  [ "$fuzzer" = vcard_rewrite_fuzz ] && max_len=4096
  # Seeds kept in the tree are read as a second corpus; what the run finds goes to the first.
  seeds=("$root/tests/fuzz/seeds/${fuzzer%_fuzz}")
  [ -d "${seeds[0]}" ] || seeds=()
  rm -f "$out/$fuzzer.exit"
  (code=0
   cd "$out" && "./$fuzzer" -max_total_time="$seconds" -max_len="$max_len" \
      -artifact_prefix="$out/$fuzzer-" "$out/corpus-$fuzzer" "${seeds[@]}" > "$out/$fuzzer.log" 2>&1 ||
     code=$?
   echo "$code" > "$out/$fuzzer.exit") &
done
wait
status=0
for fuzzer in "${fuzzers[@]}"; do
  echo "== $fuzzer, $seconds s"
  grep -a -E '^#[0-9]+.*(DONE|pulse)' "$out/$fuzzer.log" | tail -n 1 || true
  grep -a -E 'Done [0-9]+ runs' "$out/$fuzzer.log" || true
  runs=$(grep -a -oE 'Done [0-9]+ runs' "$out/$fuzzer.log" | grep -oE '[0-9]+' | tail -n 1 || true)
  code=$(cat "$out/$fuzzer.exit" 2> /dev/null || echo none)
  if grep -a -qE 'ERROR: |deadly signal|==ERROR' "$out/$fuzzer.log"; then
    status=1
    grep -a -E 'ERROR|SUMMARY|artifact' "$out/$fuzzer.log" | head -n 5
  elif [ "$code" != 0 ] || [ -z "$runs" ] || [ "$runs" = 0 ]; then
    # A fuzzer that never got going found nothing because it looked at nothing.
    status=1
    echo "$fuzzer ran no input (exit $code):"
    tail -n 5 "$out/$fuzzer.log"
  fi
done
exit $status
