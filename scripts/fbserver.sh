#!/usr/bin/env bash
# Prepares and controls a private Firebird server.
#   fbserver.sh init  ROOT PORT            server root, security database, client configuration
#   fbserver.sh start ROOT                 start in the background (port from ROOT/firebird.conf), wait until it accepts;
#                                          after a kill or crash the supervisor first repairs the installation's databases;
#                                          a server that runs or is being started is waited for
#   fbserver.sh stop  ROOT                 stop the server of ROOT (during a repair: after it, and no server starts);
#                                          a server that does not end on SIGTERM within QUENDAL_STOP_TERM_WAIT seconds
#                                          (default 15, as the supervisor was started with) is killed (the next start
#                                          repairs); a crash's mark stays
#   fbserver.sh running ROOT               exit 0 when the server of ROOT runs or is being started (its supervisor holds
#                                          the lock on ROOT)
#   fbserver.sh port  ROOT PORT            move the stopped server of ROOT (and its clients) to another port
#   fbserver.sh createdb ROOT DBFILE [VERSION]   create a database from db/ (no-op when it exists)
#   fbserver.sh upgradedb ROOT DBFILE      bring an existing database's standings and indexes up to db/schema.sql
#   fbserver.sh owndb ROOT DBFILE          name a database the setup made in the installation folder for the repair
#                                          (a regular file, not a symbolic link nor a file with another hard link,
#                                          its name without control characters)
# The SYSDBA password comes in the environment variable ISC_PASSWORD, never on a command line,
# where every local user could read it. A folder that is no server root (init: nor a new or empty
# folder) is refused with exit code 2, as are an argument with a control character and other usage errors.
# ROOT layout: ROOT/supervise (the server's supervisor, see src/supervise), ROOT/firebird.conf (server),
# ROOT/security3.fdb, ROOT/intl, ROOT/client/firebird.conf, ROOT/lock, ROOT/tmp, ROOT/server.pid (the
# running server's pid), ROOT/server.status (what the supervisor last did), ROOT/server.out (the
# supervisor's, the server's and the repair's output; the one before as server.out.1 once it passed
# 1 MiB), ROOT/databases (further databases of the installation folder, by name, that the repair checks)
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
dbdir="$(cd -- "$here/../db" && pwd)"
. "$here/port.sh"
. "$here/sql.sh"
. "$here/links.sh"
. "$here/folder.sh"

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
  local tmp rc=0
  # Without a file of its own isql's output would go to "./.log" wherever the caller stands.
  tmp=$(mktemp) || { echo "no temporary file could be made (is ${TMPDIR:-/tmp} there, and not full?)" >&2; return 1; }
  cat > "$tmp"
  ISC_USER=SYSDBA isql-fb -q -bail -i "$tmp" "$@" >"$tmp.log" 2>&1 || { cat "$tmp.log" >&2; rc=1; }
  rm -f "$tmp" "$tmp.log"
  return $rc
}

need_password() { [ -n "${ISC_PASSWORD:-}" ] || { echo "ISC_PASSWORD is not set" >&2; exit 2; }; }

# Puts the built supervisor into ROOT (roots made by an earlier setup get it, and the current one):
# written beside under a name of its own and renamed, as a supervisor may run from the old file and
# two starts at once must not take each other's file away. Left as it is when unchanged.
install_supervisor() {
  local prog tmp
  prog=$(supervisor_program) || return 1
  tmp=$(mktemp "$1/supervise.XXXXXX") || { echo "no file could be made in $1" >&2; return 1; }
  if ! install -s -m 755 "$prog" "$tmp"; then rm -f "$tmp"; return 1; fi
  if cmp -s "$tmp" "$1/supervise" && [ -x "$1/supervise" ]; then rm -f "$tmp"; touch -c "$1/supervise"; return 0; fi
  mv -f "$tmp" "$1/supervise" || { rm -f "$tmp"; return 1; }
}

# The root's own supervisor, brought up to date from the build where there is one (only when the
# build is newer: a copy costs more than the command it serves).
supervisor_of() {
  local built
  if built=$(supervisor_program 2>/dev/null) && { [ ! -x "$1/supervise" ] || [ "$built" -nt "$1/supervise" ]; }; then
    install_supervisor "$1" || return 1
  fi
  [ -x "$1/supervise" ] || { echo "$1/supervise is missing: build first (bash scripts/build.sh), then start again" >&2; return 1; }
  printf '%s\n' "$1/supervise"
}

# PATH absolute, its "." and ".." taken away as it is written (not through symbolic links, as pwd
# names a folder), whether or not it exists: what init makes, and takes back when it fails, is
# decided on this path ("X/new/.." is X, which is no new folder).
plain_path() {
  case $1 in /*) realpath -ms -- "$1" ;; *) realpath -ms -- "$PWD/$1" ;; esac
}

# The server's configuration, with its security database SECDB and its PORT.
server_conf() {
  cat <<CONF
ServerMode = Super
RemoteServicePort = $2
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $1
Providers = Engine12
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
}

# The links of a folder the server or the embedded engine runs from (FIREBIRD) to the server
# package's character sets, plugins and messages.
server_links() {
  ln -sfn "$FBLIB/intl" "$1/intl"
  [ -e "$1/firebird.msg" ] || ln -sfn "$FBLIB/firebird.msg" "$1/firebird.msg"
  [ -e "$1/plugins" ] || ln -sfn "$FBLIB/plugins" "$1/plugins"
}

# A folder a command takes for a server root holds what init makes there. Any other is refused
# (exit 2) before anything is written into it: the installation folder given in its place would get
# a lock file, its stop would stop nothing and say nothing, and its "running" would answer for nothing.
is_root() { [ -f "$1/firebird.conf" ] && [ -f "$1/security3.fdb" ]; }
refuse_root() {
  if [ -f "$1/firebird/firebird.conf" ]; then
    echo "$1 is no database server root${2:-}; did you mean $1/firebird?" >&2
  else
    echo "$1 is no database server root${2:-} (a root holds firebird.conf and security3.fdb, made by fbserver.sh init)" >&2
  fi
  exit 2
}
need_root() { is_root "$1" || refuse_root "$1"; }

# What init may make a root in: a new or empty folder, a root, or what an init cut off or taken back
# left (its folders, the supervisor or an earlier launcher and their temporary files, the links to
# the server's files).
# A symbolic link is there, also one that leads nowhere: it is no new folder, and never removed.
init_folder() {
  local entry
  [ -e "$1" ] || [ -L "$1" ] || return 0
  [ -d "$1" ] || return 1
  [ -f "$1/firebird.conf" ] && return 0
  for entry in "$1"/* "$1"/.*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case ${entry##*/} in .|..|lock|tmp|client|supervise|supervise.??????|firebird|firebird.??????|intl|firebird.msg|plugins) ;; *) return 1 ;; esac
  done
}

# Makes the folders of PATH (absolute) that are missing, from the top, and notes in made_dirs those
# that this init made: a folder that another made meanwhile is not noted (mkdir makes it once).
# made_root tells whether PATH itself is one of them.
init_make_folders() {
  local p=$1 missing=() err
  made_root=
  while [ ! -e "$p" ] && [ ! -L "$p" ]; do missing=("$p" "${missing[@]}"); p=$(dirname -- "$p"); done
  for p in "${missing[@]}"; do
    if err=$(mkdir -- "$p" 2>&1); then
      made_dirs+=("$p")
      [ "$p" != "$1" ] || made_root=1
    elif [ ! -d "$p" ]; then
      echo "init: $err" >&2; return 1
    fi
  done
}

cmd=${1:-}; shift || true
# Every argument is taken as given, so one with a line break or another control character is refused.
for arg; do
  why=$(plain_name "$arg" 2>&1) || { echo "${cmd:-fbserver.sh}: $why" >&2; exit 2; }
done
case "$cmd" in
start|stop|running)
  [ $# -eq 1 ] || { echo "usage: fbserver.sh $cmd ROOT" >&2; exit 2; }
  need_root "$1"
  ;;
port|createdb|upgradedb|owndb)
  [ $# -ge 2 ] || { echo "usage: fbserver.sh $cmd ROOT ... (fbserver.sh alone lists the commands)" >&2; exit 2; }
  need_root "$1"
  ;;
init)
  if [ $# -ge 1 ] && ! init_folder "$(plain_path "$1")"; then refuse_root "$1" " nor an empty folder"; fi
  ;;
esac
case "$cmd" in
init)
  [ $# -eq 2 ] || { echo "usage: fbserver.sh init ROOT PORT (the password in ISC_PASSWORD)" >&2; exit 2; }
  valid_port "$2" || { echo "usage: fbserver.sh init ROOT PORT (PORT 1-65535)" >&2; exit 2; }
  root=$(plain_path "$1") port=$2
  # firebird.conf carries the path as plain text (a folder named "$(root)" sends the server round in
  # circles).
  if ! conf_path_ok "$root"; then
    echo "init: the folder $(printf %q "$root") holds '#', '\"', ':', '\$(' or a control character (or leads there), which the server's configuration cannot carry" >&2
    exit 2
  fi
  need_password
  FBLIB=$(fblib)
  # An init that fails (a full disk, say) takes back what it made: the root and the folders above it
  # that it made, or else the security database and firebird.conf. The setup takes a root with both
  # for made, and never starts a server from a half-made one; the next init starts afresh. What
  # another init made meanwhile is not this one's.
  made_dirs=() made_root= made_conf= made_sec= work= held=
  init_failed() {
    local i
    [ -z "$work" ] || rm -rf -- "$work"
    if [ -n "$made_root" ]; then
      # Only the folder this init made and holds locked, not one that took its name since.
      case $root in
      /?*)
        if [ -n "$held" ]; then
          if [ "$root" -ef "/dev/fd/$held" ]; then rm -rf -- "$root"; fi
        else
          rmdir -- "$root" 2>/dev/null || true   # made, not yet locked: still empty
        fi ;;
      esac
      for ((i = ${#made_dirs[@]} - 1; i >= 0; i--)); do
        [ "${made_dirs[i]}" = "$root" ] || rmdir -- "${made_dirs[i]}" 2>/dev/null || break
      done
    else
      [ -z "$made_sec" ] || rm -f "$root/security3.fdb"
      [ -z "$made_conf" ] || rm -f "$root/firebird.conf"
    fi
  }
  trap init_failed EXIT
  # One init of a root at a time: the root (made here, or there already) is locked. One that was
  # taken back while this init waited is made anew. The wait goes by the clock since boot, 5 minutes
  # at the most.
  read -r up rest </proc/uptime; end=$((${up%.*} + 300))
  while :; do
    init_make_folders "$root"
    exec {held}<"$root"
    read -r up rest </proc/uptime
    if ((${up%.*} >= end)) || ! flock -w $((end - ${up%.*})) "$held"; then
      echo "init: another init of $root did not end within 5 minutes" >&2; exit 1
    fi
    [ "$root" -ef "/dev/fd/$held" ] && break
    exec {held}<&-
    held=
  done
  # Another init may have made the root whole meanwhile; it is taken as such.
  [ -e "$root/firebird.conf" ] || made_conf=1
  mkdir -p "$root/lock" "$root/tmp" "$root/client"
  # The embedded isql below takes the security database from here: without it, the system's own.
  server_conf "$root/security3.fdb" "$port" > "$root/firebird.conf"
  cat > "$root/client/firebird.conf" <<CONF
Providers = Remote, Loopback
RemoteServicePort = $port
CONF
  install_supervisor "$root"
  server_links "$root"
  if [ ! -f "$root/security3.fdb" ]; then
    # Made in a folder of its own with a configuration naming it there, and given its name once
    # SYSDBA is committed: an init cut off (a kill, a power cut) leaves no security database without
    # its user, which every later login would fail on. What such an init left in the root's tmp goes.
    for old in "$root"/tmp/init.??????; do
      if [ -d "$old" ] && [ ! -L "$old" ]; then rm -rf -- "$old"; fi
    done
    work=$(mktemp -d "$root/tmp/init.XXXXXX") || { echo "init: no folder could be made in $root/tmp" >&2; exit 1; }
    mkdir "$work/lock"
    server_conf "$work/security3.fdb" "$port" > "$work/firebird.conf"
    server_links "$work"
    printf "create database %s;\ncreate user SYSDBA password %s;\ncommit;\n" \
      "$(sql_literal "$work/security3.fdb")" "$(sql_literal "$ISC_PASSWORD")" |
      FIREBIRD="$work" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$root/tmp" ISC_USER=SYSDBA isql-fb -q -bail >/dev/null
    # A rename: a kill at any moment leaves the file under one name, never under two.
    place_new "$work/security3.fdb" "$root/security3.fdb"
    made_sec=1
    rm -rf -- "$work"
  fi
  trap - EXIT
  ;;
start|stop|running)
  # The supervisor's own commands: one implementation for the scripts and both programs.
  root=$(folder "$1")
  sup=$(supervisor_of "$root") || exit 1
  exec "$sup" "$cmd" "$root"
  ;;
port)
  [ $# -eq 2 ] && valid_port "$2" || { echo "usage: fbserver.sh port ROOT PORT (1-65535)" >&2; exit 2; }
  root=$(folder "$1") port=$2
  sup=$(supervisor_of "$root") || exit 1
  if "$sup" running "$root"; then
    echo "the server of $root runs; stop it before moving it to port $port" >&2; exit 1
  fi
  sed -i "s/^RemoteServicePort *=.*/RemoteServicePort = $port/" "$root/firebird.conf" "$root/client/firebird.conf"
  ;;
createdb)
  root=$(folder "$1") db=$2 version=${3:-}
  if [ $# -gt 3 ] || { [ -n "$version" ] && ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; }; then
    echo "usage: fbserver.sh createdb ROOT DBFILE [VERSION] (the password in ISC_PASSWORD)" >&2; exit 2
  fi
  need_password
  [ -e "$db" ] && exit 0
  mkdir -p "$(dirname "$db")"; db="$(folder "$(dirname -- "$db")")/$(basename -- "$db")"
  [ -n "$version" ] || version=$(sed -n 's/^project(Quendal VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$dbdir/../CMakeLists.txt")
  export FIREBIRD="$root/client"
  {
    printf "create database %s page_size 8192;\n" "$(sql_literal "$db")"
    printf "commit;\n"
    cat "$dbdir/schema.sql"
    sed "s/@QUENDAL_VERSION@/$version/g" "$dbdir/data.sql"
    printf "commit;\n"
  } | isql_script || { rm -f "$db"; exit 1; }
  ;;
upgradedb)
  [ $# -eq 2 ] || { echo "usage: fbserver.sh upgradedb ROOT DBFILE (the password in ISC_PASSWORD)" >&2; exit 2; }
  root=$(folder "$1") db=$2
  need_password
  # A database file of this machine only: a connection string (host:path, host/port:path,
  # inet://...) would upgrade whatever database that server holds.
  if { [ ! -e "$db" ] && [[ $db == *:* ]]; } || { [ -e "$db" ] && [ ! -f "$db" ]; }; then
    echo "upgradedb: $db is no database file of this machine; give the file's path" >&2; exit 2
  fi
  [ -e "$db" ] || exit 0   # nothing to upgrade; createdb makes it
  db=$(readlink -f "$db")
  export FIREBIRD="$root/client"
  # Firebird reads a ':' in a path as the end of a server's name, on the client and again on the
  # server (which resolves symbolic links first): such a file is reached through a hard link of its
  # own without one. The server knows a database by its file, not by its name.
  conn=$db
  if [[ $db == *:* ]]; then
    links=$(mktemp -d "$root/tmp/upgradedb.XXXXXX") || { echo "upgradedb: no folder could be made in $root/tmp" >&2; exit 1; }
    trap 'rm -rf "$links"' EXIT
    conn="$links/database.fdb"
    if [[ $conn == *:* ]] || ! ln "$db" "$conn" 2>/dev/null; then
      echo "upgradedb: Firebird cannot open $db by its name (the ':' reads as a server's name), and no link" >&2
      echo "without one could be made in $root/tmp; move the file to a path without ':'" >&2
      exit 1
    fi
  fi
  query() { printf "set heading off;\nset blob all;\n%s\n" "$1" | ISC_USER=SYSDBA isql-fb -q -bail "$conn" | tr -d '[:space:]'; }
  # Each step looks at what it changes, so that a run that failed half-way completes when run again.
  # Databases made before the standings kept 64-bit totals overflow on large goals: their totals
  # become BIGINT (RDB$FIELD_TYPE 16; INTEGER is 8).
  narrow=$(query "select count(*) from RDB\$RELATION_FIELDS r join RDB\$FIELDS f on f.RDB\$FIELD_NAME = r.RDB\$FIELD_SOURCE
    where r.RDB\$RELATION_NAME = 'TABELLENANZEIGE' and f.RDB\$FIELD_TYPE = 8
      and r.RDB\$FIELD_NAME in ('PUNKTE1', 'PUNKTE2', 'TORE1', 'TORE2', 'TORDIFFERENZ', 'ANZSPIELE');")
  if [ "$narrow" != 0 ]; then
    printf "%s\n" "alter table TABELLENANZEIGE alter PUNKTE1 type bigint, alter PUNKTE2 type bigint, alter TORE1 type bigint," \
      "  alter TORE2 type bigint, alter TORDIFFERENZ type bigint, alter ANZSPIELE type bigint;" "commit;" | isql_script "$conn"
    echo "$db: the standings' totals are 64-bit now"
  fi
  # The standings procedure as schema.sql defines it, where the database's differs (the stored
  # source is the body after "as"; blanks and line ends do not count).
  procedure=$(sed -n '/^create procedure TABELLE_AKTUALISIEREN /,/^end^$/p' "$dbdir/schema.sql")
  want=$(printf "%s\n" "$procedure" | sed '1,/^as$/d; $s/\^$//' | tr -d '[:space:]')
  [ -n "$want" ] || { echo "db/schema.sql defines no TABELLE_AKTUALISIEREN" >&2; exit 1; }
  have=$(query "select RDB\$PROCEDURE_SOURCE from RDB\$PROCEDURES where RDB\$PROCEDURE_NAME = 'TABELLE_AKTUALISIEREN';")
  if [[ $have != *"$want"* ]]; then
    printf "set term ^ ;\n%s\nset term ; ^\ncommit;\n" "$(printf "%s\n" "$procedure" | sed '1s/^create procedure/create or alter procedure/')" |
      isql_script "$conn"
    echo "$db: the standings procedure TABELLE_AKTUALISIEREN is defined as db/schema.sql has it"
  fi
  # The match list's index, as schema.sql defines it, where the database lacks it.
  ix=$(query "select count(*) from RDB\$INDICES where RDB\$INDEX_NAME = 'IX_SPIELE_WB_REIHE';")
  if [ "$ix" = 0 ]; then
    { grep '^create index IX_SPIELE_WB_REIHE ' "$dbdir/schema.sql"; printf "commit;\n"; } | isql_script "$conn"
    echo "$db: the match list's index IX_SPIELE_WB_REIHE is made"
  fi
  ;;
owndb)
  # The supervisor's repair after a crash checks quendal.gdb and the databases named here: only
  # files the setup made, never another program's database that lies beside them.
  # Only what the repair takes: a regular file of the installation folder, not a symbolic link (it
  # may lead anywhere), named on one line of ROOT/databases.
  [ $# -eq 2 ] || { echo "usage: fbserver.sh owndb ROOT DBFILE" >&2; exit 2; }
  root=$(folder "$1")
  name=$(basename "$2")
  if [ "$(folder "$(dirname -- "$2")" 2>/dev/null)" != "$(dirname "$root")" ]; then
    echo "owndb: $2 does not lie in the installation folder $(dirname "$root")" >&2; exit 2
  fi
  db="$(dirname "$root")/$name"
  if [[ $name == */* ]] || [ -L "$db" ] || [ ! -f "$db" ]; then
    echo "owndb: $2 is no regular file of the installation folder (a symbolic link or folder is not repaired)" >&2; exit 2
  fi
  # A file with a second name (cp -al, ln) may be another installation's or program's database; the
  # temporary link of an upgradedb does not count, as in the repair.
  if [ "$(other_links "$db" "$root")" -gt 0 ]; then
    echo "owndb: $2 has another hard link (a file with a second name is not repaired)" >&2; exit 2
  fi
  grep -qxF -- "$name" "$root/databases" 2>/dev/null || printf "%s\n" "$name" >> "$root/databases"
  ;;
*) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
esac
