#!/usr/bin/env bash
# Prepares and controls a private Firebird server.
#   fbserver.sh init  ROOT PORT            server root, security database, client configuration
#   fbserver.sh start ROOT                 start in the background (port from ROOT/firebird.conf), wait until it accepts;
#                                          after a kill or crash the launcher first repairs the installation folder's databases
#   fbserver.sh stop  ROOT                 stop the server started from ROOT
#   fbserver.sh running ROOT               exit 0 when the server of ROOT runs (its server.pid names a live firebird)
#   fbserver.sh port  ROOT PORT            move the stopped server of ROOT (and its clients) to another port
#   fbserver.sh createdb ROOT DBFILE [VERSION]   create a database from db/ (no-op when it exists)
#   fbserver.sh upgradedb ROOT DBFILE      bring an existing database's standings and indexes up to db/schema.sql
# The SYSDBA password comes in the environment variable ISC_PASSWORD, never on a command line,
# where every local user could read it.
# ROOT layout: ROOT/firebird (server launcher), ROOT/firebird.conf (server), ROOT/security3.fdb, ROOT/intl, ROOT/client/firebird.conf,
# ROOT/lock, ROOT/tmp, ROOT/server.pid
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dbdir="$(cd "$here/../db" && pwd)"
. "$here/port.sh"

# The server package's library folder (intl, plugins, messages), wherever this architecture puts it.
fblib() {
  local d
  d=$(dpkg-query -L firebird3.0-server-core 2>/dev/null | sed -n 's|/intl$||p' | head -1)
  if [ -z "$d" ] || [ ! -d "$d/intl" ]; then
    for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 ""; do [ -d "$d/intl" ] && break; done
  fi
  [ -n "$d" ] || { echo "the Firebird 3.0 server's library folder was not found" >&2; exit 1; }
  echo "$d"
}

# Runs the isql script on stdin as SYSDBA (against DBFILE when given); on failure prints isql's
# output and fails.
isql_script() {
  local tmp rc=0; tmp=$(mktemp)
  cat > "$tmp"
  ISC_USER=SYSDBA isql-fb -q -bail -i "$tmp" "$@" >"$tmp.log" 2>&1 || { cat "$tmp.log" >&2; rc=1; }
  rm -f "$tmp" "$tmp.log"
  return $rc
}

need_password() { [ -n "${ISC_PASSWORD:-}" ] || { echo "ISC_PASSWORD is not set" >&2; exit 2; }; }

# The installation's own server program: the system's server binary run from this root. A pid file
# left behind means the last server was killed or crashed (stop removes it). Pointer pages on disk
# can then still mark data pages as swept or empty although the dead transaction had stored rows
# there; a sweep skips such pages, moves the oldest interesting transaction past the dead one, and
# its rows read as committed. Validation with repair puts the marks right: embedded with the
# server's own settings, before anyone can attach, on the databases of the installation folder.
write_launcher() {
  cat > "$1/firebird" <<'LAUNCH'
#!/bin/sh
root=$(dirname "$(readlink -f "$0")")
export FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp"
unset ISC_USER ISC_PASSWORD
crashed=; [ -f "$root/server.pid" ] && crashed=1
# The programs tell this installation's server from any other by this file.
echo $$ > "$root/server.pid"
if [ -n "$crashed" ]; then
  for db in "$root"/../*.gdb "$root"/../*.GDB "$root"/../*.fdb "$root"/../*.FDB; do
    [ -f "$db" ] || continue
    echo "the database server ended without stop: checking $db" >&2
    ISC_USER=SYSDBA gfix -mend -full "$db" >&2 || echo "$db could not be checked" >&2
  done
fi
exec /usr/sbin/firebird
LAUNCH
  chmod 755 "$1/firebird"
}

# The pid of ROOT's own server when it runs: the process named in server.pid is a live firebird.
# Whatever else listens on the port is not this installation's server.
own_pid() {
  local pid exe name state
  pid=$(cat "$1/server.pid" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || exe=""
  name=${exe##*/}
  [ -n "$name" ] || name=$(cat "/proc/$pid/comm" 2>/dev/null) || return 1
  [ "${name,,}" = firebird ] || return 1
  state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ] || return 1
  echo "$pid"
}

cmd=${1:-}; shift || true
case "$cmd" in
init)
  [ $# -eq 2 ] || { echo "usage: fbserver.sh init ROOT PORT (the password in ISC_PASSWORD)" >&2; exit 2; }
  root=$1 port=$2
  need_password
  FBLIB=$(fblib)
  mkdir -p "$root/lock" "$root/tmp" "$root/client"
  root=$(cd "$root" && pwd)
  cat > "$root/firebird.conf" <<CONF
ServerMode = Super
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
Providers = Engine12
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
  cat > "$root/client/firebird.conf" <<CONF
Providers = Remote, Loopback
RemoteServicePort = $port
CONF
  write_launcher "$root"
  ln -sfn "$FBLIB/intl" "$root/intl"
  [ -e "$root/firebird.msg" ] || ln -sfn "$FBLIB/firebird.msg" "$root/firebird.msg"
  [ -e "$root/plugins" ] || ln -sfn "$FBLIB/plugins" "$root/plugins"
  if [ ! -f "$root/security3.fdb" ]; then
    printf "create database '%s/security3.fdb';\ncreate user SYSDBA password '%s';\ncommit;\n" "$root" "$ISC_PASSWORD" |
      FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" ISC_USER=SYSDBA isql-fb -q -bail >/dev/null
  fi
  ;;
start)
  root=$(cd "$1" && pwd); port=$(port_of "$root")
  if port_open "$port"; then echo "port $port is busy" >&2; exit 1; fi
  write_launcher "$root"   # roots made by an earlier setup get the current launcher
  # The launcher writes server.pid itself, with the pid the server keeps.
  setsid "$root/firebird" </dev/null >"$root/server.out" 2>&1 &
  for _ in $(seq 1 600); do port_open "$port" && exit 0; sleep 0.05; done   # a repair after a crash comes first
  echo "server did not start on port $port" >&2; exit 1
  ;;
stop)
  root=$(cd "$1" && pwd)
  # An ended server's pid may since belong to another program: only a live firebird is ended.
  if pid=$(own_pid "$root"); then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do own_pid "$root" >/dev/null || break; sleep 0.05; done
  fi
  rm -f "$root/server.pid"
  ;;
running)
  own_pid "$(cd "$1" && pwd)" >/dev/null
  ;;
port)
  [ $# -eq 2 ] && valid_port "$2" || { echo "usage: fbserver.sh port ROOT PORT (1-65535)" >&2; exit 2; }
  root=$(cd "$1" && pwd) port=$2
  if own_pid "$root" >/dev/null; then echo "the server of $root runs; stop it before moving it to port $port" >&2; exit 1; fi
  sed -i "s/^RemoteServicePort *=.*/RemoteServicePort = $port/" "$root/firebird.conf" "$root/client/firebird.conf"
  ;;
createdb)
  root=$(cd "$1" && pwd) db=$2 version=${3:-}
  if [ -n "$version" ] && ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "usage: fbserver.sh createdb ROOT DBFILE [VERSION] (the password in ISC_PASSWORD)" >&2; exit 2
  fi
  need_password
  [ -e "$db" ] && exit 0
  mkdir -p "$(dirname "$db")"; db="$(cd "$(dirname "$db")" && pwd)/$(basename "$db")"
  [ -n "$version" ] || version=$(sed -n 's/^project(Quendal VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$dbdir/../CMakeLists.txt")
  export FIREBIRD="$root/client"
  {
    printf "create database '%s' page_size 8192;\n" "$db"
    printf "commit;\n"
    cat "$dbdir/schema.sql"
    sed "s/@QUENDAL_VERSION@/$version/g" "$dbdir/data.sql"
    printf "commit;\n"
  } | isql_script || { rm -f "$db"; exit 1; }
  ;;
upgradedb)
  [ $# -eq 2 ] || { echo "usage: fbserver.sh upgradedb ROOT DBFILE (the password in ISC_PASSWORD)" >&2; exit 2; }
  root=$(cd "$1" && pwd) db=$2
  need_password
  [ -e "$db" ] || exit 0
  export FIREBIRD="$root/client"
  query() { printf "set heading off;\n%s\n" "$1" | ISC_USER=SYSDBA isql-fb -q -bail "$db" | tr -d '[:space:]'; }
  # Databases made before the standings kept 64-bit totals overflow on large goals: their totals
  # become BIGINT and the standings procedure is defined anew from schema.sql. Nothing is touched
  # when the totals are BIGINT already (RDB$FIELD_TYPE 16; INTEGER is 8).
  typ=$(query "select f.RDB\$FIELD_TYPE from RDB\$RELATION_FIELDS r join RDB\$FIELDS f on f.RDB\$FIELD_NAME = r.RDB\$FIELD_SOURCE where r.RDB\$RELATION_NAME = 'TABELLENANZEIGE' and r.RDB\$FIELD_NAME = 'TORE1';")
  if [ "$typ" = 8 ]; then
    {
      printf "alter table TABELLENANZEIGE alter PUNKTE1 type bigint, alter PUNKTE2 type bigint, alter TORE1 type bigint,\n"
      printf "  alter TORE2 type bigint, alter TORDIFFERENZ type bigint, alter ANZSPIELE type bigint;\ncommit;\nset term ^ ;\n"
      sed -n '/^create procedure TABELLE_AKTUALISIEREN /,/^end^$/p' "$dbdir/schema.sql" | sed '1s/^create procedure/alter procedure/'
      printf "set term ; ^\ncommit;\n"
    } | isql_script "$db"
  fi
  # The match list's index, as schema.sql defines it, where the database lacks it.
  ix=$(query "select count(*) from RDB\$INDICES where RDB\$INDEX_NAME = 'IX_SPIELE_WB_REIHE';")
  if [ "$ix" = 0 ]; then
    { grep '^create index IX_SPIELE_WB_REIHE ' "$dbdir/schema.sql"; printf "commit;\n"; } | isql_script "$db"
  fi
  ;;
*) sed -n '2,12p' "$0"; exit 2 ;;
esac
