#!/usr/bin/env bash
# Prepares and controls a private Firebird server.
#   fbserver.sh init  ROOT PORT            server root, security database, client configuration
#   fbserver.sh start ROOT                 start in the background (port from ROOT/firebird.conf), wait until it accepts;
#                                          after a kill or crash the launcher first repairs the installation's databases;
#                                          a server that runs or is being started is waited for
#   fbserver.sh stop  ROOT                 stop the server started from ROOT (during a repair: waits for it, no server after);
#                                          a server that does not end on SIGTERM within QUENDAL_STOP_TERM_WAIT seconds
#                                          (default 15) is killed (the next start repairs); a crash's mark stays
#   fbserver.sh running ROOT               exit 0 when the server of ROOT runs or is being started (its server.pid names a
#                                          live firebird with FIREBIRD=ROOT, or its launcher holds ROOT/server.lock)
#   fbserver.sh port  ROOT PORT            move the stopped server of ROOT (and its clients) to another port
#   fbserver.sh createdb ROOT DBFILE [VERSION]   create a database from db/ (no-op when it exists)
#   fbserver.sh upgradedb ROOT DBFILE      bring an existing database's standings and indexes up to db/schema.sql
#   fbserver.sh owndb ROOT DBFILE          name a database the setup made in the installation folder for the repair
#                                          (a regular file, not a symbolic link nor a file with another hard link,
#                                          its name without control characters)
# The SYSDBA password comes in the environment variable ISC_PASSWORD, never on a command line,
# where every local user could read it. A folder that is no server root (init: nor a new or empty
# folder) is refused with exit code 2, as are an argument with a control character and other usage errors.
# ROOT layout: ROOT/firebird (server launcher), ROOT/firebird.conf (server), ROOT/security3.fdb, ROOT/intl, ROOT/client/firebird.conf,
# ROOT/lock, ROOT/tmp, ROOT/server.pid, ROOT/server.lock, ROOT/server.stopping (the server a stop asked to end),
# ROOT/server.out (the launcher's and the repair's output;
# the one before as server.out.1 once it passed 1 MiB),
# ROOT/databases (further databases of the installation folder, by name, that the repair checks)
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

# The installation's own server program: the system's server binary run from this root. A pid file
# left behind means the last server was killed or crashed (its launcher removes it when the server
# ended on a stop's SIGTERM, and a launcher that stops during its repair once the repair is done). Pointer pages on disk
# can then still mark data pages as swept or empty although the dead transaction had stored rows
# there; a sweep skips such pages, moves the oldest interesting transaction past the dead one, and
# its rows read as committed. Validation with repair puts the marks right: embedded with the
# server's own settings, before anyone can attach, on the installation's own databases only
# (quendal.gdb and those named in ROOT/databases): -mend may drop records it finds damaged, and a
# file of another program beside them is none of its business.
# One launcher at a time: it holds ROOT/server.lock through the repair and, waiting for the server it
# starts (which closes every inherited descriptor), as long as that runs; so the lock held is a
# start in progress or a running server. A second launcher leaves as soon as server.pid names that
# launcher or server; it waits a moment only for a probe, which holds the lock (shared) for an
# instant (had it waited for the lock, a stop right after would hand it the lock and it would start
# again).
# ROOT/server.nostart, written by stop during a repair, keeps the server from starting after it; it
# names the launcher it was written for ("launcher PID", as server.pid holds it then), and any other
# launcher removes it: a stop that was cut off must not keep every later start from starting.
# Only regular files of the installation folder are repaired: a symbolic link there may lead to
# another program's database, and a file with a second hard link may be another's as well.
write_launcher() {
  # Written beside under a name of its own and renamed: a launcher that runs reads its script as it
  # goes, and two starts at once must not take each other's file away. Left as it is when unchanged.
  local tmp
  tmp=$(mktemp "$1/firebird.XXXXXX") || { echo "no file could be made in $1" >&2; return 1; }
  if ! cat > "$tmp" <<'LAUNCH'
#!/bin/sh
root=$(dirname "$(readlink -f "$0")")
inst=$(dirname "$root")
export FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp"
unset ISC_USER ISC_PASSWORD
# Whether PID is this root's server (by the environment this launcher gives it) or a launcher of it
# (by its script): a pid file may name a process of another installation that took the number since,
# or of a copy of the folder made with cp -al, which shares the file.
ours() {
  tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "FIREBIRD=$root" && return 0
  arg=$(tr '\0' '\n' <"/proc/$1/cmdline" 2>/dev/null | sed -n 2p)
  [ -n "$arg" ] && [ "${arg%/*}" -ef "$root" ]
}
# Hundredths of a second since boot: waits go by this clock, whatever a look costs on a busy machine.
clock() { read -r up rest </proc/uptime; now=$((${up%.*}${up#*.})); }
exec >>"$root/server.out" 2>&1
# A copy of the folder made with cp -al shares the server's files with the original (and so its
# port and databases): its server would serve the other's databases, and each folder's commands
# would take it for their own. Neither folder's server starts until the copy is gone or made anew.
for file in "$root/firebird.conf" "$root/security3.fdb" "$root/server.lock"; do
  if [ -f "$file" ] && [ "$(stat -c %h "$file")" -gt 1 ]; then
    echo "$(date '+%F %T') $file has another name (a copy of the folder made with cp -al shares it): nothing started"; exit 1
  fi
done
exec 9>>"$root/server.lock"
clock; end=$((now + 300))
until flock -n 9; do
  holder=$(sed 's/^launcher //' "$root/server.pid" 2>/dev/null)
  case $holder in ''|*[!0-9]*) holder=0 ;; esac
  clock
  if [ "$now" -ge "$end" ] || { [ "$(cat "/proc/$holder/comm" 2>/dev/null)" = firebird ] && ours "$holder"; }; then
    echo "$(date '+%F %T') another launcher or the server of $root holds it: nothing started"; exit 0
  fi
  sleep 0.05
done
# Markers from before this launcher held the lock are not meant for it.
rm -f "$root/server.nostart" "$root/server.stopping"
# The log is appended to by every launcher and start; the holder of the lock keeps it from growing
# without end (a launcher that lost the race may still write its line into the old one).
if [ "$(stat -c %s "$root/server.out" 2>/dev/null || echo 0)" -gt 1048576 ]; then
  mv -f "$root/server.out" "$root/server.out.1" && exec >>"$root/server.out" 2>&1
fi
crashed=; [ -f "$root/server.pid" ] && crashed=1
# Until the server runs the file names no process: this shell is no server (its name is the same),
# and a launcher that dies in the repair leaves the file for the next one to repair again.
echo "launcher $$" > "$root/server.pid"
if [ -n "$crashed" ]; then
  { echo quendal.gdb; cat "$root/databases" 2>/dev/null; } | sort -u | while IFS= read -r name; do
    case $name in ''|*/*) continue ;; esac
    db="$inst/$name"
    if [ -L "$db" ]; then echo "$(date '+%F %T') $db is a symbolic link: not checked"; continue; fi
    [ -f "$db" ] || continue
    # A second name of the file may be another installation's (cp -al) or another program's; only
    # the temporary link of an upgradedb (for a name with ':') is this installation's own.
    links=$(stat -c %h "$db")
    for link in "$root"/tmp/upgradedb.*/database.fdb; do
      [ "$link" -ef "$db" ] && links=$((links - 1))
    done
    if [ "$links" -gt 1 ]; then
      echo "$(date '+%F %T') $db has another hard link: not checked"; continue
    fi
    echo "$(date '+%F %T') the database server ended without stop: checking $db"
    ISC_USER=SYSDBA gfix -mend -full "$db" || echo "$db could not be checked"
  done
fi
if [ -e "$root/server.nostart" ]; then
  if [ "$(cat "$root/server.nostart" 2>/dev/null)" = "launcher $$" ]; then
    echo "$(date '+%F %T') stopped during the start: the server is not started"
    rm -f "$root/server.pid" "$root/server.nostart"
    exit 0
  fi
  echo "$(date '+%F %T') a stop marker of another start is removed"
  rm -f "$root/server.nostart"
fi
/usr/sbin/firebird &
server=$!
# The programs tell this installation's server from any other by this file.
echo "$server" > "$root/server.pid"
wait "$server"
rc=$?
# A stop names the server it asks to end in server.stopping before its SIGTERM. Only a server that
# then ended by itself (not killed, nor crashed) closed its databases: its pid file, the mark of a
# crash, goes here, while this launcher still holds the lock, so that no start in between takes the
# stop for a crash. Killed, crashed or ended unasked, the file stays and the next start repairs.
if [ "$rc" -lt 128 ] && [ "$(cat "$root/server.stopping" 2>/dev/null)" = "$server" ]; then
  rm -f "$root/server.pid" "$root/server.stopping"
  echo "$(date '+%F %T') the server (pid $server) ended on a stop"
else
  rm -f "$root/server.stopping"
  echo "$(date '+%F %T') the server (pid $server) ended without stop (exit status $rc): the next start checks the databases"
fi
LAUNCH
  then rm -f "$tmp"; return 1
  fi
  if cmp -s "$tmp" "$1/firebird" && [ -x "$1/firebird" ]; then rm -f "$tmp"; return 0; fi
  chmod 755 "$tmp" && mv -f "$tmp" "$1/firebird" || { rm -f "$tmp"; return 1; }
}

# Whether a launcher of ROOT (repairing or starting) or the server it started holds ROOT/server.lock.
# The probe takes it shared: two probes at once (two starts) do not take each other for a launcher.
# A lock file with a second name (a copy of the folder made with cp -al shares it) is ROOT's only
# while a process holds it open by ROOT's name: the copy's launcher holding it is none of ROOT's.
lock_held() {
  local target
  [ -e "$1/server.lock" ] || return 1
  flock -n -s "$1/server.lock" true && return 1
  [ "$(stat -c %h "$1/server.lock")" -gt 1 ] || return 0
  while IFS= read -r target; do
    [ "${target%/server.lock}" -ef "$1" ] && return 0
  done < <(find /proc/[0-9]*/fd -lname '*/server.lock' -printf '%l\n' 2>/dev/null)
  return 1
}

# Field N of /proc/PID/stat after the command name (1 the state, 2 the parent's pid); empty when the
# process is gone.
stat_field() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f"$2"; }

# Whether ROOT's own server process lives.
serving() { own_pid "$1" >/dev/null; }

# Whether ROOT's server runs or is being started: its process or the launcher's lock.
running() { lock_held "$1" || serving "$1"; }

# Whether a launcher of ROOT is still at work before its server runs (repairing).
repairing() { lock_held "$1" && ! serving "$1"; }

# Whether the launcher PID still lives or ROOT's server runs or is being started.
launcher_or_running() { kill -0 "$1" 2>/dev/null || running "$2"; }

# Whether the launcher PID lives and is not the one whose server runs from ROOT.
undecided() {
  local pid
  kill -0 "$1" 2>/dev/null || return 1
  pid=$(own_pid "$2") || return 0
  [ "$(stat_field "$pid" 2)" != "$1" ]
}

# The pid of the launcher of ROOT that is repairing, as its server.pid names it ("launcher PID"); a
# launcher that died in its repair left its name behind.
launcher_pid() {
  local line pid
  line=$(cat "$1/server.pid" 2>/dev/null) || return 1
  [[ $line =~ ^launcher\ ([0-9]+)$ ]] || return 1
  pid=${BASH_REMATCH[1]}
  launcher_of "$1" "$pid" || return 1
  echo "$pid"
}

# Whether PID is a live launcher of ROOT: the shell running ROOT/firebird (by any spelling of ROOT).
launcher_of() {
  local argv
  mapfile -d '' -t argv 2>/dev/null < "/proc/$2/cmdline" || return 1
  [ "${#argv[@]}" -ge 2 ] && [[ ${argv[1]} == */firebird ]] && [ "${argv[1]%/firebird}" -ef "$1" ]
}

# Whether PID is a live server of ROOT: the firebird its launcher started (also once the program was
# replaced on disk by an upgrade), known by the environment
# the launcher gives it (FIREBIRD, ROOT's full path). Another installation's server may have taken the
# number of one that ended, and one of a copy of the folder (cp -al) writes into the same pid file.
server_of() {
  local exe name state entry env
  exe=$(readlink "/proc/$2/exe" 2>/dev/null) || exe=""
  # A package upgrade replaces the program on disk while its server runs on.
  exe=${exe% (deleted)}
  name=${exe##*/}
  [ -n "$name" ] || name=$(cat "/proc/$2/comm" 2>/dev/null) || return 1
  [ "${name,,}" = firebird ] || return 1
  state=$(stat_field "$2" 1) || return 1
  [ -n "$state" ] && [ "$state" != Z ] || return 1
  mapfile -d '' -t env 2>/dev/null < "/proc/$2/environ" || return 1
  for entry in "${env[@]}"; do
    [[ $entry == FIREBIRD=* ]] && [ "${entry#FIREBIRD=}" -ef "$1" ] && return 0
  done
  return 1
}

# Sends SIGNAL to PID if it still is ROOT's server: the number is looked at again right before.
signal_server() { server_of "$1" "$2" && kill -"$3" "$2" 2>/dev/null; }

# Whether a launcher of ROOT is repairing and has not named itself yet.
unnamed_launcher() { repairing "$1" && ! launcher_pid "$1" >/dev/null; }

# Whether a launcher wrote into ROOT/server.out, after its first OFFSET bytes, that a stop ended its
# start or its server.
stopped_since() {
  tail -c +"$(($2 + 1))" "$1/server.out" 2>/dev/null | grep -qE 'stopped during the start|ended on a stop'
}

# Whether nothing accepts on PORT yet while the rest of the command line still holds.
not_accepting() { local port=$1; shift; ! port_open "$port" && "$@"; }

# Hundredths of a second since boot, into the variable now: a clock that a change of the time of day
# does not move, read without starting a process.
clock() { local up rest; read -r up rest </proc/uptime; up=${up/./}; now=$((10#$up)); }

# Waits while the command succeeds, looking every 0.05 s, for at most SECS seconds by the clock (a
# look itself may take long on a busy machine: it is not counted, the time is).
wait_while() {
  local now end; clock; end=$((now + $1 * 100)); shift
  while "$@"; do
    clock; ((now < end)) || return 0
    sleep 0.05
  done
  return 0
}

# The pid of ROOT's own server when it runs: the process named in server.pid is ROOT's server.
# Whatever else listens on the port is not this installation's server.
own_pid() {
  local pid
  pid=$(cat "$1/server.pid" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  server_of "$1" "$pid" || return 1
  echo "$pid"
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
# left (its folders, the launcher and its temporary file, the links to the server's files).
# A symbolic link is there, also one that leads nowhere: it is no new folder, and never removed.
init_folder() {
  local entry
  [ -e "$1" ] || [ -L "$1" ] || return 0
  [ -d "$1" ] || return 1
  [ -f "$1/firebird.conf" ] && return 0
  for entry in "$1"/* "$1"/.*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case ${entry##*/} in .|..|lock|tmp|client|firebird|firebird.??????|intl|firebird.msg|plugins) ;; *) return 1 ;; esac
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
  write_launcher "$root"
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
start)
  root=$(folder "$1"); port=$(port_of "$root")
  write_launcher "$root"   # roots made by an earlier setup get the current launcher
  # What the launchers write from here on tells whether a stop ended this start.
  logged=$(stat -c %s "$root/server.out" 2>/dev/null || echo 0)
  # Started already, or still being started (a repair after a crash comes first and may take long
  # on a large database): waited for until it accepts. A start that ends without a server (stopped
  # during its repair) is not made again here.
  if running "$root"; then
    wait_while 120 not_accepting "$port" running "$root"
    port_open "$port" && exit 0
    stopped_since "$root" "$logged" && { echo "the server of $root was being started, and a stop ended it" >&2; exit 1; }
    echo "the server of $root was being started and is not accepting on port $port (see $root/server.out)" >&2; exit 1
  fi
  # A copy of the folder made with cp -al shares the server's files with the original (the launcher
  # refuses it as well, for the programs that start it directly).
  mapfile -t shared < <(root_shared_files "$root")
  if [ ${#shared[@]} -gt 0 ]; then
    echo "the server of $root is not started: its files have another name (hard links, as a copy of the folder made" >&2
    echo "with cp -al has them), and its server would be taken for the other's and serve the other's databases:" >&2
    printf '  %s\n' "${shared[@]}" >&2
    echo "Remove the copy, or make it anew with cp -a, then start again." >&2
    exit 1
  fi
  # Another start at the same moment may have brought up this root's server just now.
  if port_open "$port"; then
    wait_while 5 repairing "$root"
    serving "$root" && exit 0
    echo "port $port is busy" >&2; exit 1
  fi
  # The launcher writes server.pid itself, with the server's pid; it lives as long as the server.
  setsid "$root/firebird" </dev/null >>"$root/server.out" 2>&1 &
  launcher=$!
  # A launcher that leaves because another one (of a start at the same moment) holds the lock: that
  # one's start is waited for.
  wait_while 120 not_accepting "$port" launcher_or_running "$launcher" "$root"
  if port_open "$port"; then
    # Not before that launcher has started the server or left: one still waiting for the lock would
    # take it once the server ends (a stop or crash right after) and start another.
    wait_while 5 undecided "$launcher" "$root"
    exit 0
  fi
  stopped_since "$root" "$logged" && { echo "the server of $root was being started, and a stop ended it" >&2; exit 1; }
  echo "server did not start on port $port (see $root/server.out)" >&2; exit 1
  ;;
stop)
  root=$(folder "$1")
  # How long a server has to end on SIGTERM before it is killed (the tests shorten it).
  term_wait=${QUENDAL_STOP_TERM_WAIT:-15}
  [[ $term_wait =~ ^[0-9]+$ ]] || term_wait=15
  # A start may come in at any moment of a stop (a program or a script starting the server): what a
  # launcher that took the lock meanwhile started is stopped in the next round. The stop removes no
  # pid file: the launcher does, once its server ended on the stop's signal (see the launcher).
  for round in 1 2 3; do
    marked= pid=
    # A launcher still repairing: a mend is not broken off. It is told not to start the server, and
    # waited for; a server it started meanwhile is ended below.
    if repairing "$root"; then
      # The marker names the launcher at work (a launcher that just took the lock names itself in
      # server.pid a moment later), so that one left behind stops no later start.
      wait_while 5 unnamed_launcher "$root"
      if launcher=$(launcher_pid "$root"); then
        printf "launcher %s\n" "$launcher" > "$root/server.nostart.$$"
        mv -f "$root/server.nostart.$$" "$root/server.nostart"
        marked=$launcher
      fi
      wait_while 120 repairing "$root"
    fi
    # An ended server's pid may since belong to another program or installation: only ROOT's own
    # server is ended.
    if pid=$(own_pid "$root"); then
      launcher=$(stat_field "$pid" 2) || launcher=
      # A server just started (at the end of a repair) is ended once it accepts, not in the middle of
      # its start-up.
      wait_while 5 not_accepting "$(port_of "$root")" server_of "$root" "$pid"
      # Named before the signal: its launcher takes the pid file away only for a server that ended
      # on a stop's SIGTERM.
      printf "%s\n" "$pid" > "$root/server.stopping.$$"
      mv -f "$root/server.stopping.$$" "$root/server.stopping"
      signal_server "$root" "$pid" TERM || true
      wait_while "$term_wait" server_of "$root" "$pid"
      # A server that does not end on SIGTERM is killed, so that none is left that the scripts
      # cannot stop; its pid file stays, and the next start repairs the databases as after a crash.
      if server_of "$root" "$pid"; then
        echo "the server of $root (pid $pid) did not end within $term_wait s: killed; the next start checks the databases" >&2
        signal_server "$root" "$pid" KILL || true
        wait_while 5 server_of "$root" "$pid"
      fi
      # Its launcher leaves with it.
      [[ $launcher =~ ^[0-9]+$ ]] && wait_while 5 launcher_of "$root" "$launcher"
    fi
    if ! running "$root"; then
      # A marker of a stop that was cut off (none is at work now) goes with it.
      if [ -e "$root/server.nostart" ]; then flock -n -s "$root/server.lock" rm -f "$root/server.nostart" || true; fi
      if [ "$round" = 1 ] && [ -z "$pid" ] && [ -z "$marked" ] && [ -e "$root/server.pid" ]; then
        echo "the server of $root was not running; it ended without stop, and the next start checks the databases"
      fi
      exit 0
    fi
    if [ -n "$marked" ] && [ "$(launcher_pid "$root")" = "$marked" ]; then
      echo "the server of $root is still being repaired; it will not start afterwards" >&2; exit 1
    fi
  done
  echo "the server of $root was started again during the stop, three times over; it may be running" >&2; exit 1
  ;;
running)
  running "$(folder "$1")"
  ;;
port)
  [ $# -eq 2 ] && valid_port "$2" || { echo "usage: fbserver.sh port ROOT PORT (1-65535)" >&2; exit 2; }
  root=$(folder "$1") port=$2
  if running "$root"; then echo "the server of $root runs; stop it before moving it to port $port" >&2; exit 1; fi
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
  # The launcher's repair after a crash checks quendal.gdb and the databases named here: only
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
