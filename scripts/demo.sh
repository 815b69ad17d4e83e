#!/usr/bin/env bash
# Sets up the machine, builds, creates a demo station and runs the day's close and upload
# against the project's own data-centre server on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what the demo runs: the two programs with their printing and rating libraries, the
# generator, the table inspector and the data centre (the test suites are built by
# scripts/test.sh).
scripts/build.sh release kvdemo kvtable dcserver dayclose wirepost kv_printlibs ratecalc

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
# The printing libraries go beside the programs, where the close looks for them.
for lib in velmora tessick braddon orrisk; do
  if [[ -f "$bin/printlibs/lib$lib.so" ]]; then
    cp "$bin/printlibs/lib$lib.so" "$station/"
  else
    missing+=("lib$lib.so")
  fi
done
# So does the US rating library, which Dayclose loads when it starts.
if [[ -f "$bin/programs/dayclose/libratecalc.so" ]]; then
  cp "$bin/programs/dayclose/libratecalc.so" "$station/"
else
  missing+=(libratecalc.so)
fi
[[ -x "$bin/tools/dcserver/dcserver" ]] || missing+=(dcserver)
if ((${#missing[@]} > 0)); then
  echo "demo: built and installed what exists; not there yet: ${missing[*]}"
  exit 0
fi

# The project's data centre on 127.0.0.1, on a port it picks itself; it stops by itself when idle.
dc=demo/datacentre
rm -rf -- "$dc"
mkdir -p "$dc"
export KV_REGISTRY_FILE="$PWD/$station/registry.ini"
export KV_RUN_DIR="$PWD/demo/run"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$KV_RUN_DIR"
mailbox=$(sed -n 's/^MailboxID="\(.*\)"$/\1/p' "$station/registry.ini" | head -n 1)
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
printf '%s\n' "$password" | "$bin/tools/dcserver/dcserver" --data "$dc" add-mailbox "$mailbox"
"$bin/tools/dcserver/dcserver" --data "$dc" --port 0 --idle-exit 300 >"$dc/server.out" \
  2>"$dc/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dc/server.out" | head -n 1)
  [[ -n "$port" ]] && break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  echo "demo: the data centre did not start; see $dc/server.log" >&2
  exit 1
fi
echo "demo: data centre listening on 127.0.0.1:$port (mailbox $mailbox)"

# The station as after commissioning: the link's credentials file and the data centre's address.
umask 077
printf 'MailboxID=%s&Password=%s&RegistrationID=DEMO\n' "$mailbox" "$password" \
  >"$station/zallink.cred"
umask 022
sed -i "s|^HostIP=.*|HostIP=http://127.0.0.1:$port|" "$station/KORVALIN.INI"

# The main job: one end-of-day close, which starts Wirepost with the upload switch and waits.
echo "demo: running dayclose /A"
set +e
# Every status line goes to demo/dayclose.out; the byte counts of the transfers stay out of sight.
(cd "$station" && KV_PROGRAM_DIR="$PWD" ./dayclose /A) | tee demo/dayclose.out |
  grep -v -E '^(Sent|Received) [0-9]+ of [0-9]+ bytes$'
rc=${PIPESTATUS[0]}
set -e

echo
echo "demo: what happened"
echo "  dayclose exit code: $rc"
if [[ -x "$bin/tools/tableinspect/kvtable" ]]; then
  echo "  upload status rows (pldstat):"
  "$bin/tools/tableinspect/kvtable" records "$station/pldstat" | sed 's/^/    /'
fi
echo "  archive tables written:"
find "$station" -ipath '*archive*' -iname '*.dbf' | sort | sed 's/^/    /'
echo "  the day's documents (PDF):"
find "$station" -maxdepth 2 -ipath '*documents*' -iname '*.pdf' | sort | sed 's/^/    /'
echo "  consolidation (shipments to one consignee merged into one):"
grep -E 'merged into|could not be consolidated' demo/dayclose.out | sed 's/^/    /' || true
echo "  customer export file: $(find "$station" -iname 'EXPORT.CSV' | head -n 1)" \
  "($(cat "$station"/EXPORT/[Ee][Xx][Pp][Oo][Rr][Tt].[Cc][Ss][Vv] 2>/dev/null | wc -l) lines)"
echo "  upload files accepted by the data centre:"
find "$dc" -path '*uploads*' -type f | sort | sed 's/^/    /'
echo "  still open in SHIPMENT: $("$bin/tools/tableinspect/kvtable" structure "$station/SHIPMENT" |
  sed -n 's/^records *//p') records"
echo "demo: look in $station (tables, KORVALIN.INI, dayclose.ini), demo/dayclose.out (status" \
  "lines) and $dc (the data centre's store and log)"
exit "$rc"
