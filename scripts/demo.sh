#!/usr/bin/env bash
# Sets up the machine, builds, creates a demo station and runs the day's close and upload
# against the project's own data-centre server on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release

bin=build/release
station=demo/station  # ignored by git; recreated by every demo run

if [[ ! -x "$bin/tools/demostation/kvdemo" ]]; then
  echo "demo: the demo-station generator was not built" >&2
  exit 1
fi

# A fresh station: settings, registry, rating tables and one day of open shipments of three
# shippers. The demo's own directory is the only thing removed.
rm -rf -- "$station"
"$bin/tools/demostation/kvdemo" --dir "$station" --seed 1 --shipments 2000 --multi-shipper \
  --quiet
echo "demo: demo station in $station"
echo "demo: programs find its registry with KV_REGISTRY_FILE=$PWD/$station/registry.ini"
if [[ -x "$bin/tools/tableinspect/kvtable" ]]; then
  "$bin/tools/tableinspect/kvtable" check "$station/SHIPMENT"
  "$bin/tools/tableinspect/kvtable" check "$station/PACKAGE"
fi

# The programs live in the station's directory, beside KORVALIN.INI, as the station expects.
missing=()
for tool in programs/wirepost/wirepost programs/dayclose/dayclose; do
  if [[ -x "$bin/$tool" ]]; then
    cp "$bin/$tool" "$station/"
  else
    missing+=("$(basename "$tool")")
  fi
done
[[ -x "$bin/tools/dcserver/dcserver" ]] || missing+=(dcserver)
if ((${#missing[@]} > 0)); then
  echo "demo: built and installed what exists; not there yet: ${missing[*]}"
  exit 0
fi
echo "demo: all programs present"
