#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the full suite, a short fuzzing run of the
# file readers, and the non-GUI tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"

scripts/build.sh fuzz
scripts/fuzz.sh "${KV_FUZZ_SECONDS:-20}"

scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" -LE gui
