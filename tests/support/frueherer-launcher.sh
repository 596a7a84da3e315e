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
