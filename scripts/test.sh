#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the full suite, the Debian package built
# from the same release tree and used from a scratch root, a short fuzzing run of the file
# readers, and the non-GUI tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"
tests/package/install_and_run.sh

scripts/build.sh fuzz
scripts/fuzz.sh "${KV_FUZZ_SECONDS:-20}"

scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" -LE gui
