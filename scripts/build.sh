#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh release|asan|fuzz [TARGET...]
# With targets, only those and what they need are built (the demo builds its programs alone).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
jobs=${KV_JOBS:-$(nproc)}
case "$kind" in
  release)
    # Installed under /usr, as the Debian package has it (scripts/package.sh).
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX=/usr ;;
  asan)
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON \
      -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=OFF ;;
  fuzz)
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKV_BUILD_FUZZ=ON -DKV_BUILD_GUI=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF \
      -DKV_WERROR=OFF
    # Only the fuzz targets and what they need; warnings are enforced by the gcc builds.
    mapfile -t targets < <(ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p')
    cmake --build build/fuzz -j "$jobs" --target "${targets[@]}"
    exit 0 ;;
  *) echo "usage: $0 release|asan|fuzz [TARGET...]" >&2; exit 2 ;;
esac
if (($# > 0)); then
  cmake --build "build/$kind" -j "$jobs" --target "$@"
else
  cmake --build "build/$kind" -j "$jobs"
fi
