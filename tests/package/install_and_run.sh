#!/usr/bin/env bash
# The Debian package as an administrator gets it: built from the release tree, unpacked into a
# scratch root (dpkg -x; nothing is installed on this machine), then used from there only:
#   - its control data names the shared libraries' packages (shlibdeps) and holds no
#     maintainer scripts that could leave anything behind;
#   - the desktop entries pass desktop-file-validate, every program has its manual page, and
#     every program and tool answers --help and --version without opening a window;
#   - kvstation init creates a station that the installed dayclose closes (nothing to close) and
#     that kvtable finds sound, and refuses to write over it;
#   - a demo station made by the installed kvdemo, with the installed programs linked into it,
#     closes its day with dayclose /A, which starts wirepost /U; the installed dcserver accepts
#     one upload per status row.
# Usage: tests/package/install_and_run.sh [PACKAGE.deb]   (default: scripts/package.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/../.."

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
step() { echo "package test: $*"; }

deb=${1:-$(scripts/package.sh | tail -n 1)}
[[ -f "$deb" ]] || fail "no package at $deb"
step "checking $deb"

# ---- Control data ----
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libcurl4 libc6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb --control "$deb" "$work/control"
# No maintainer scripts of our own; the only ones are those that refresh the linker's cache for
# the shared libraries the programs load (printing and rating libraries).
for script in preinst postinst prerm postrm; do
  f=$work/control/$script
  [[ -e "$f" ]] || continue
  body=$(grep -v -e '^#!' -e '^set -e$' -e '^if \[ "\$1" = "\(configure\|remove\)" \]; then$' \
           -e '^[[:space:]]*ldconfig$' -e '^fi$' -e '^[[:space:]]*$' "$f" || true)
  [[ -z "$body" ]] || fail "the package's $script does more than run ldconfig: $body"
done
# The libraries the programs load by name are installed.
contents=$(dpkg-deb --contents "$deb")
for lib in libvelmora.so libtessick.so libbraddon.so liborrisk.so libratecalc.so; do
  grep -q "/$lib\$" <<<"$contents" || fail "$lib is not in the package"
done

# ---- Unpacked files ----
root=$work/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
for p in dayclose wirepost kvstation kvtable kvsettings kvdemo dcserver eodrecover eodpreview fetchvan; do
  [[ -x "$bin/$p" ]] || fail "$p is not installed"
done
# Every installed program, those added later included, has its manual page and its switches.
mapfile -t programs < <(cd "$bin" && ls)
for p in "${programs[@]}"; do
  [[ -f "$root/usr/share/man/man1/$p.1.gz" ]] || fail "no manual page for $p"
done
# Everything the package holds lies under /usr, but for the autostart entry.
outside=$(cd "$root" && find . -type f ! -path './usr/*' ! -path './etc/xdg/autostart/*')
[[ -z "$outside" ]] || fail "files outside /usr: $outside"
desktop=("$root"/usr/share/applications/korvalin-*.desktop "$root"/etc/xdg/autostart/*.desktop)
((${#desktop[@]} == 3)) || fail "expected three desktop entries, found ${#desktop[@]}"
desktop-file-validate "${desktop[@]}" || fail "desktop-file-validate"
for d in "${desktop[@]}"; do
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$d")
  icon=$(sed -n 's/^Icon=//p' "$d")
  [[ -x "$bin/$exe" ]] || fail "$d starts $exe, which is not installed"
  [[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "$d: no icon $icon"
done
[[ -f "$root/usr/share/korvalin/station.ini.example" ]] || fail "no station.ini.example"
# Libraries the programs load by name lie where the loader's own search finds them once installed
# (the multiarch library directory); here the scratch root stands in for it.
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
stray=$(cd "$root" && find . -name '*.so*' ! -path ".$libdir/*")
[[ -z "$stray" ]] || fail "shared libraries outside $libdir: $stray"
export LD_LIBRARY_PATH=$root$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# ---- --help and --version, with no display and no station ----
export QT_QPA_PLATFORM=offscreen KV_RUN_DIR=$work/run
unset KV_PROGRAM_DIR KV_REGISTRY_FILE
mkdir -p "$KV_RUN_DIR"
for p in "${programs[@]}"; do
  help=$(timeout 20 "$bin/$p" --help) || fail "$p --help failed"
  grep -qi "usage" <<<"$help" || fail "$p --help printed no usage"
  version=$(timeout 20 "$bin/$p" --version) || fail "$p --version failed"
  grep -q "^$p (Korvalin) [0-9]" <<<"$version" || fail "$p --version printed: $version"
done
help=$(timeout 20 "$bin/dayclose" --help)
grep -q "/A" <<<"$help" || fail "dayclose --help does not show /A"
help=$(timeout 20 "$bin/wirepost" --help)
for s in /B /C /I /P /S /T /U /X; do
  grep -q "$s" <<<"$help" || fail "wirepost --help does not show $s"
done

# ---- A new station from kvstation init ----
new=$work/new-station
"$bin/kvstation" init "$new" --data-centre http://127.0.0.1:9 >"$work/init.out" ||
  fail "kvstation init failed: $(cat "$work/init.out")"
for f in KORVALIN.INI KVSystem.ini registry.ini SHIPMENT.dbf PACKAGE.dbf pldstat.dbf \
  LANGUAGE.DBF ZNRT/SERVICES.dbf; do
  [[ -n "$(find "$new" -ipath "$new/$f")" ]] || fail "kvstation init wrote no $f"
done
for t in SHIPMENT PACKAGE pldstat pldsetup ZNRT/POSTAL; do
  "$bin/kvtable" check "$new/$t" >/dev/null || fail "$t of the new station fails its check"
done
for p in dayclose wirepost fetchvan; do
  [[ "$(readlink "$new/$p")" == "$bin/$p" ]] || fail "the station does not link $p to $bin/$p"
done
cp "$new/KORVALIN.INI" "$work/KORVALIN.before"
if "$bin/kvstation" init "$new" >/dev/null 2>"$work/init.err"; then
  fail "kvstation init wrote over an existing station"
fi
cmp -s "$new/KORVALIN.INI" "$work/KORVALIN.before" || fail "a refused init changed KORVALIN.INI"
(cd "$new" && KV_PROGRAM_DIR=$new timeout 120 ./dayclose /A) >"$work/new-close.out" 2>&1 || {
  cat "$work/new-close.out" >&2
  fail "dayclose /A on the new station failed"
}
grep -q "No new shipments" "$work/new-close.out" || fail "the new station's close found shipments"
grep -q "EOD complete" "$work/new-close.out" || fail "the new station's close did not complete"
"$bin/kvtable" check "$new/SHIPMENT" >/dev/null || fail "SHIPMENT fails its check after the close"

# ---- A day's close and upload with the installed programs ----
station=$work/station
dc=$work/dc
"$bin/kvdemo" --dir "$station" --seed 3 --shipments 120 --quiet
ln -s "$bin/dayclose" "$bin/wirepost" "$station/"
mkdir -p "$dc"
mailbox=$(sed -n 's/^MailboxID="\(.*\)"$/\1/p' "$station/registry.ini" | head -n 1)
[[ -n "$mailbox" ]] || fail "the demo station names no mailbox"
printf 'pkg-secret\n' | "$bin/dcserver" --data "$dc" add-mailbox "$mailbox"
"$bin/dcserver" --data "$dc" --port 0 --idle-exit 120 >"$dc/out" 2>"$dc/log" &
server=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dc/out" | head -n 1)
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || fail "the data centre did not start"
(umask 077 && printf 'MailboxID=%s&Password=pkg-secret&RegistrationID=PKG\n' "$mailbox" \
  >"$station/zallink.cred")
sed -i "s|^HostIP=.*|HostIP=http://127.0.0.1:$port|" "$station/KORVALIN.INI"
# The registry is the station's own registry.ini (no KV_REGISTRY_FILE); the station directory
# comes from KV_PROGRAM_DIR, as an installed program on a machine without /etc/korvalin takes it.
(cd "$station" && KV_PROGRAM_DIR=$station timeout 300 ./dayclose /A) >"$work/close.out" 2>&1 || {
  cat "$work/close.out" >&2
  fail "dayclose /A failed"
}
grep -q "EOD complete" "$work/close.out" || fail "no closing status line"
rows=$("$bin/kvtable" records "$station/pldstat")
[[ -n "$rows" ]] || fail "no upload status rows"
if grep -q 'SENT=\[F\]' <<<"$rows"; then
  echo "$rows" >&2
  fail "a status row stayed unsent"
fi
sent=$(grep -c 'SENT=\[T\]' <<<"$rows")
uploads=$(find "$dc" -path '*uploads*' -type f | wc -l)
[[ "$uploads" -eq "$sent" ]] || fail "$uploads uploads for $sent status rows"
step "$sent upload(s) accepted from the installed programs"

# ---- Install and remove for real, where the test may (root, and the package not installed) ----
if [[ $(id -u) -eq 0 && "${KV_PACKAGE_INSTALL_TEST:-1}" != 0 ]] &&
  ! dpkg-query -W -f='${Status}' korvalin 2>/dev/null | grep -q installed; then
  installed_by_us=1
  trap 'cleanup; [[ -n "${installed_by_us:-}" ]] && dpkg --purge korvalin >/dev/null 2>&1 || true' EXIT
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|p' | grep -v '/$' >"$work/files"
  before=$(find /etc/korvalin /var/lib/korvalin 2>/dev/null || true)
  dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; fail "dpkg -i failed"; }
  help=$(timeout 20 /usr/bin/dayclose --help) || fail "the installed /usr/bin/dayclose --help failed"
  grep -q "/A" <<<"$help" || fail "/usr/bin/dayclose --help does not show /A"
  dpkg --purge korvalin >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; fail "dpkg --purge failed"; }
  installed_by_us=""
  while read -r f; do
    [[ ! -e "$f" ]] || fail "$f is left behind after removal"
  done <"$work/files"
  after=$(find /etc/korvalin /var/lib/korvalin 2>/dev/null || true)
  [[ "$before" == "$after" ]] || fail "installing and removing changed /etc/korvalin or /var/lib/korvalin"
  step "installed with dpkg -i and removed without a trace"
fi
step "passed"
