#!/usr/bin/env bash
# A generated station closes its day with `dayclose /A`, which starts `wirepost /U`; the
# project's data centre on 127.0.0.1 accepts the files. Checked: every status row sent, the
# day's archive tables written, one upload per row in the data centre, the window's upload
# summary written, the working tables holding exactly the shipments that stay open, and the
# consolidation: shipments merged, their packages archived under a survivor and every package
# uploaded exactly once.
set -euo pipefail
export LC_ALL=C  # sort and join agree on the order
kvdemo=$1 dcserver=$2 dayclose=$3 wirepost=$4 kvtable=$5

work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

station=$work/station
dc=$work/dc
"$kvdemo" --dir "$station" --seed 7 --shipments 300 --multi-shipper --quiet
cp "$dayclose" "$wirepost" "$station/"
export KV_REGISTRY_FILE=$station/registry.ini KV_RUN_DIR=$work/run KV_PROGRAM_DIR=$station
mkdir -p "$KV_RUN_DIR" "$dc"

count() { "$kvtable" structure "$1" | sed -n 's/^records *//p'; }
closable_before=$("$kvtable" records "$station/SHIPMENT" --where 'VOID = .F.' | wc -l)
total_before=$(count "$station/SHIPMENT")
# Shipments in error ("E") may be deleted by the close (voided ones, or old ones when the station
# deletes them automatically); they are never archived.
errors=$("$kvtable" records "$station/SHIPMENT" --where 'ERR_STAT = "E"' | wc -l)
# "TRACK_NO SHIPMENTID" of every package row of a table.
packages_of() {
  "$kvtable" records "$1" |
    sed -n 's/.* SHIPMENTID=\[ *\([0-9]*\)\].* TRACK_NO=\[\([^] ]*\) *\].*/\2 \1/p' | sort
}
packages_of "$station/PACKAGE" >"$work/packages.before"

mailbox=$(sed -n 's/^MailboxID="\(.*\)"$/\1/p' "$station/registry.ini" | head -n 1)
[[ -n "$mailbox" ]] || fail "the generated station names no mailbox"
printf 'e2e-secret\n' | "$dcserver" --data "$dc" add-mailbox "$mailbox"
"$dcserver" --data "$dc" --port 0 --idle-exit 120 >"$dc/out" 2>"$dc/log" &
server=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dc/out" | head -n 1)
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || fail "the data centre did not start"
(umask 077 && printf 'MailboxID=%s&Password=e2e-secret&RegistrationID=E2E\n' "$mailbox" \
  >"$station/zallink.cred")
sed -i "s|^HostIP=.*|HostIP=http://127.0.0.1:$port|" "$station/KORVALIN.INI"

(cd "$station" && ./dayclose /A) >"$work/dayclose.out" 2>&1 || {
  cat "$work/dayclose.out" >&2
  fail "dayclose /A failed"
}
grep -q "EOD complete" "$work/dayclose.out" || fail "no closing status line"

rows=$("$kvtable" records "$station/pldstat")
[[ -n "$rows" ]] || fail "no upload status rows"
if grep -q 'SENT=\[F\]' <<<"$rows"; then
  echo "$rows" >&2
  fail "a status row stayed unsent"
fi
row_count=$(grep -c 'SENT=\[T\]' <<<"$rows")
uploads=$(find "$dc" -path '*uploads*' -type f | wc -l)
[[ "$uploads" -eq "$row_count" ]] || fail "$uploads uploads for $row_count status rows"

day=$(date +%y%m%d)
for prefix in S P; do
  archive=$(find "$station" -ipath "*archive*" -iname "${prefix}${day}.dbf" | head -n 1)
  [[ -n "$archive" ]] || fail "archive table ${prefix}${day} missing"
  "$kvtable" check "$archive" >/dev/null || fail "archive table $archive fails its check"
done
archived=$(count "$(find "$station" -ipath '*archive*' -iname "S${day}.dbf" | head -n 1)")
[[ "$archived" -gt 0 ]] || fail "nothing archived"

# Consolidation: packages that now belong to another shipment went into a survivor, which is
# archived; the shipments they came from are gone.
archive_p=$(find "$station" -ipath '*archive*' -iname "P${day}.dbf" | head -n 1)
archive_s=$(find "$station" -ipath '*archive*' -iname "S${day}.dbf" | head -n 1)
packages_of "$archive_p" >"$work/packages.after"
join "$work/packages.before" "$work/packages.after" | awk '$2 != $3' >"$work/moved"
merged=$(awk '{print $2}' "$work/moved" | sort -u | wc -l)
[[ "$merged" -gt 0 ]] || fail "the close merged no shipment"
"$kvtable" records "$archive_s" | sed -n 's/.* SHIPMENTID=\[ *\([0-9]*\)\].*/\1/p' |
  sort -u >"$work/survivors"
while read -r _ _ to; do
  grep -qx "$to" "$work/survivors" || fail "a merged package points to shipment $to, not archived"
done <"$work/moved"
while read -r _ from _; do
  if grep -qx "$from" "$work/survivors"; then fail "merged shipment $from was archived as well"; fi
done <"$work/moved"
# Every archived package is uploaded once (its *PA record).
find "$dc" -path '*uploads*' -type f -exec cat {} + >"$work/uploaded"
while read -r track _; do
  n=$(grep -o "\*PA$track" "$work/uploaded" | wc -l)
  [[ "$n" -eq 1 ]] || fail "package $track uploaded $n times"
done <"$work/packages.after"

open_after=$(count "$station/SHIPMENT")
[[ "$open_after" -lt "$total_before" ]] || fail "no shipment left the working table"
"$kvtable" check "$station/SHIPMENT" >/dev/null || fail "SHIPMENT fails its check"
# Nothing closed twice, nothing lost: every shipment is still open, archived or merged into an
# archived one, but for shipments in error, which the close may delete.
[[ $((archived + merged)) -le "$closable_before" ]] || fail "more shipments closed than could close"
[[ $((open_after + archived + merged)) -le "$total_before" ]] ||
  fail "$open_after open + $archived archived + $merged merged > $total_before before the close"
[[ $((open_after + archived + merged + errors)) -ge "$total_before" ]] ||
  fail "$open_after open + $archived archived + $merged merged + $errors in error < $total_before"

ini=$(find "$station" -maxdepth 1 -iname 'dayclose.ini' | head -n 1)
[[ -n "$ini" ]] && grep -qi 'UploadDate' "$ini" || fail "the upload summary was not written"
echo "closed $archived shipments ($merged merged into others), $row_count status rows sent," \
  "$open_after still open"
