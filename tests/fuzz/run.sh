#!/usr/bin/env bash
# Builds the fuzzers with clang's libFuzzer and runs each for a while:
#   tests/fuzz/run.sh [SECONDS]
# Not part of the test command; run it after changing a parser.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
out="$root/build-fuzz"
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root/src")
clang++ "${flags[@]}" "$root/tests/fuzz/key_decoder_fuzz.cpp" "$root/src/platform/key_decoder.cpp" \
  "$root/src/platform/cp437.cpp" -o "$out/key_decoder_fuzz"
# The settings file needs the file layer and the screen kit's text routines underneath it.
lib_sources=("$root"/src/platform/{dos_file,run_time_error,presenter,headless_presenter,text_screen,keyboard,clock,speaker}.cpp
             "$root"/src/screen/*.cpp "$root"/src/config/ini_file.cpp)
clang++ "${flags[@]}" "$root/tests/fuzz/ini_file_fuzz.cpp" "${lib_sources[@]}" -o "$out/ini_file_fuzz"
# The contact readers sit on the file layer's line reading and the writers they are checked with.
clang++ "${flags[@]}" "$root/tests/fuzz/contact_readers_fuzz.cpp" "${lib_sources[@]}" "$root/src/platform/cp437.cpp" \
  "$root"/src/interchange/{vcard_reader,vcard_writer,vcard_dates,csv_reader,csv_writer,contact_fields,text_codec,line_input}.cpp \
  -o "$out/contact_readers_fuzz"
for fuzzer in key_decoder_fuzz ini_file_fuzz contact_readers_fuzz; do
  echo "== $fuzzer, $seconds s"
  mkdir -p "$out/corpus-$fuzzer"
  seeds=("$root/tests/fuzz/seeds/${fuzzer%_fuzz}")
  [ -d "${seeds[0]}" ] || seeds=()
  "$out/$fuzzer" -max_total_time="$seconds" -max_len=1024 "$out/corpus-$fuzzer" "${seeds[@]}" 2>&1 | tail -n 3
done
