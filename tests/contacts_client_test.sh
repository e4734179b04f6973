#!/bin/sh
# A round trip through a real contact server and a real client, on
# 127.0.0.1 only: a phone book exported as vCard, uploaded to a CardDAV
# server (radicale, run from its Python module: no system service) with
# vdirsyncer, fetched by the console client khard,
# which changes a note, a name and a group (driven by its own command
# line: `khard edit --input-file`), synced back, fetched again in the
# server's order, imported, compiled, and compared field by field with the
# phone book the edits should give.
#
#   contacts_client_test.sh BOOKVERT
#
# Exits 77 (skipped) when the radicale module, vdirsyncer, khard or python3
# is missing, or the server does not start. Every step has a time limit; the server and
# the files are removed whatever happens.
set -u
bookvert=$1
limit=60  # seconds, for each client step

skip() {
  echo "$1: test skipped"
  exit 77
}
for tool in vdirsyncer khard python3 timeout; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "no $tool (Debian: vdirsyncer, khard; scripts/prereqs.sh test installs them)"
done
# The server's Python: the system's, where Debian puts the module.
server_python=""
for python in /usr/bin/python3 python3; do
  if "$python" -c 'import radicale' >/dev/null 2>&1; then
    server_python=$python
    break
  fi
done
[ -n "$server_python" ] ||
  skip "no radicale module (Debian: python3-radicale; scripts/prereqs.sh test installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-client.XXXXXX") || exit 1
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
cd "$work" || exit 1
fail() {
  echo "FAIL: $1"
  for log in server.log sync.log khard.log; do
    [ -s "$log" ] && { echo "--- $log"; tail -20 "$log"; }
  done
  exit 1
}

# The phone book: two directories with fields, names in Cyrillic, an entry
# without a name. Written as a UTF-8 listing and compiled.
cat >book.lst <<'EOF'
D: Work
1: floor 2
N: Bob Note
T: 111
1: desk 4
2: ext. 12
N:
T: 5550001
N: Mover
T: 222
2: moving soon
N: Иван Петров
T: +7 495 123-45-67
D: Home
2: the house
N: Anna
T: 333
EOF
"$bookvert" -R --charset=UTF-8 book.lst kv.phn >bookvert.log 2>&1 || fail "compiling the fixture"
"$bookvert" --export=vcard kv.phn kv.vcf >>bookvert.log 2>&1 || fail "exporting"

# One file per card, as a vdir holds them.
mkdir up client fetched status
awk '/^BEGIN:VCARD/ { n++; file = sprintf("up/card%02d.vcf", n) } { print > file }' kv.vcf

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
  skip "no free port on 127.0.0.1"
mkdir -p server/collection-root/kv/book
echo '{"tag": "VADDRESSBOOK"}' >server/collection-root/kv/book/.Radicale.props
cat >radicale.conf <<EOF
[server]
hosts = 127.0.0.1:$port
[auth]
type = none
[storage]
filesystem_folder = $work/server
[logging]
level = warning
EOF
"$server_python" -m radicale -C radicale.conf >server.log 2>&1 &
server=$!
python3 - "$port" <<'EOF' || skip "the CardDAV server (radicale) did not start on 127.0.0.1"
import socket, sys, time
for _ in range(200):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.5).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit(1)
EOF

cat >vdirsyncer.conf <<EOF
[general]
status_path = "$work/status/"
[pair up]
a = "up_dir"
b = "server"
collections = null
[pair client]
a = "client_dir"
b = "server"
collections = null
[pair fetch]
a = "fetched_dir"
b = "server"
collections = null
[storage up_dir]
type = "filesystem"
path = "$work/up/"
fileext = ".vcf"
[storage client_dir]
type = "filesystem"
path = "$work/client/"
fileext = ".vcf"
[storage fetched_dir]
type = "filesystem"
path = "$work/fetched/"
fileext = ".vcf"
[storage server]
type = "carddav"
url = "http://127.0.0.1:$port/kv/book/"
EOF
dav() {
  timeout "$limit" vdirsyncer -c vdirsyncer.conf "$@" </dev/null >>sync.log 2>&1 ||
    fail "vdirsyncer $*"
}
dav discover
dav sync up
dav sync client
[ "$(ls client | wc -l)" -eq 5 ] || fail "the client has $(ls client | wc -l) cards, not 5"

cat >khard.conf <<EOF
[addressbooks]
[[kv]]
path = $work/client/
[general]
editor = /bin/false
merge_editor = /bin/false
EOF
# Changes one contact as a user of khard would: its YAML form, edited, is
# given back to `khard edit`, which asks for a confirmation.
edit() {
  query=$1
  shift
  timeout "$limit" khard -c khard.conf show --format yaml "$query" >card.yaml 2>>khard.log ||
    fail "khard show $query"
  sed "$@" card.yaml >edited.yaml
  cmp -s card.yaml edited.yaml && fail "nothing to change in $query"
  echo y | timeout "$limit" khard -c khard.conf edit --input-file edited.yaml "$query" \
    >>khard.log 2>&1 || fail "khard edit $query"
}
edit "Bob Note" -e 's/^Note:.*/Note: changed in khard/'
edit 5550001 -e 's/^Formatted name:.*/Formatted name: Named Now/' -e 's/^First name:.*/First name: Named/' \
  -e 's/^Last name:.*/Last name: Now/'
edit Mover -e 's/^Categories:.*/Categories: Home/'
dav sync client
dav sync fetch

# The cards as the server gives them, in its order (the files' names).
cat fetched/*.vcf >fetched.vcf
"$bookvert" --import=vcard fetched.vcf back.lst >import.log 2>&1 || {
  cat import.log
  fail "importing"
}
"$bookvert" -R back.lst back.phn >>import.log 2>&1 || fail "compiling the import"

# What the edits give: Bob's fields from the note, the name, Mover at the
# end of Home without Work's fields; everything else as it was.
cat >expected.lst <<'EOF'
D: Work
1: floor 2
N: Bob Note
T: 111
2: changed in khard
N: Named Now
T: 5550001
N: Иван Петров
T: +7 495 123-45-67
D: Home
2: the house
N: Anna
T: 333
N: Mover
T: 222
2: moving soon
EOF
"$bookvert" -R --charset=UTF-8 expected.lst expected.phn >>bookvert.log 2>&1 ||
  fail "compiling the expected book"
"$bookvert" --charset=UTF-8 back.phn back.txt >/dev/null 2>&1
"$bookvert" --charset=UTF-8 expected.phn expected.txt >/dev/null 2>&1
# Field by field: the listings of both books, without their headers.
sed 1,3d back.txt >back.fields
sed 1,3d expected.txt >expected.fields
if ! diff expected.fields back.fields; then
  fail "the phone book that came back differs (above: - expected, + came back)"
fi
cmp -s expected.phn back.phn || fail "the phone books differ in their bytes"
grep -q "taken as changed elsewhere: 1 note, 1 name, 1 card in another group" import.log ||
  fail "the summary does not say what was taken as changed: $(cat import.log)"
echo "round trip through radicale, vdirsyncer and khard: the edits came back"
exit 0
