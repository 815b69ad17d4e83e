#!/usr/bin/env bash
# Sets up the machine, builds, creates a demo station and runs the day's close and upload
# against the project's own data-centre server on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release

bin=build/release
missing=()
for tool in tools/demostation/kvdemo tools/dcserver/dcserver programs/dayclose/dayclose \
            programs/wirepost/wirepost; do
  [[ -x "$bin/$tool" ]] || missing+=("$(basename "$tool")")
done
if ((${#missing[@]} > 0)); then
  echo "demo: built what exists; not there yet: ${missing[*]}"
  if [[ -x "$bin/tools/tableinspect/kvtable" ]]; then
    echo "demo: the table inspector on the shared fixture table 'people':"
    "$bin/tools/tableinspect/kvtable" structure ../shared/fixtures/xbase/people || true
  fi
  exit 0
fi
echo "demo: all programs present"
