#!/usr/bin/env bash
# Builds the Debian package from the release build tree: scripts/package.sh
# The tree is built first (only what changed when it is there already); the package lands in
# build/release/package/ and its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
tree=build/release
scripts/build.sh release >&2  # only what changed when the tree is there already
rm -f "$tree"/package/korvalin_*.deb
(cd "$tree" && cpack -G DEB --config CPackConfig.cmake) >&2
shopt -s nullglob
debs=("$tree"/package/korvalin_*.deb)
if ((${#debs[@]} != 1)); then
  echo "package: cpack made no package" >&2
  exit 1
fi
echo "${debs[0]}"
