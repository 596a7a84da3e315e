#!/usr/bin/env bash
# Creates or updates the installation folder from the programs in build/: the programs, the
# database server's root, quendal.gdb (with a scoreboard layout when new; the competition comes
# by download), quendal.ini and the competition exchange (scripts/central.sh). scripts/setup.sh
# builds first and then runs this.
#   QUENDAL_INSTALL  installation folder (default: installation/ in this checkout)
#   QUENDAL_PORT     loopback port of the installation's database server (default 3051 at the
#                    first setup; given later, it moves the stopped server to that port, and a
#                    running one is refused: stop it first)
#   QUENDAL_SETUP_SCRIPT  the script the user ran, for the messages (set by setup.sh and start-quendal.sh)
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
top="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
inst="${QUENDAL_INSTALL:-$top/installation}"
fbserver="$top/scripts/fbserver.sh"
. "$top/scripts/port.sh"
. "$top/scripts/links.sh"
. "$top/scripts/folder.sh"
. "$top/scripts/setupfolder.sh"
want="${QUENDAL_PORT:-}"
# The command to run again, as the user ran it (start-quendal.sh and setup.sh pass theirs down).
setup_script="${QUENDAL_SETUP_SCRIPT:-$0}"
usable_port_setting "$want" || exit 2

# Only the server named in the root's server.pid is the installation's own; anything else on the
# port would answer the programs with another server's (or no) login.
refuse_if_taken() {
  if ! port_free "$1"; then
    echo "Port $1 on 127.0.0.1 is held by another program, so the installation's database server cannot use it." >&2
    local free again
    free=$(free_port_after "$1") || free="<port>"
    again="QUENDAL_PORT=$free bash $(printf %q "$setup_script")"
    [ -z "${QUENDAL_INSTALL:-}" ] || again="QUENDAL_INSTALL=$(printf %q "$inst") $again"
    echo "Choose a free port with QUENDAL_PORT, e.g.: $again" >&2
    exit 1
  fi
}

# The server's configuration and quendal.ini carry the folder's path as plain text: a name they
# cannot carry is refused before anything is made.
case $inst in /*) ;; *) inst=$PWD/$inst ;; esac
usable_install_path "$inst" || exit 2
mkdir -p "$inst"
inst="$(folder "$inst")"
root="$inst/firebird"

# A copy made with cp -al shares its files with the original: the server's lock, pid file and log,
# its security database, the settings and the databases. Its setup would write into both, and its
# server be taken for the other's. The temporary link of an upgradedb (names with ':') is this
# installation's own, as in fbserver.sh owndb.
mapfile -t shared < <(shared_files "$root")
if [ ${#shared[@]} -gt 0 ]; then
  echo "$inst shares files with another folder (hard links, as a copy made with cp -al has them):" >&2
  printf '  %s\n' "${shared[@]}" >&2
  echo "Its database server and settings would be the other installation's as well: nothing is set up." >&2
  echo "Copy the installation with cp -a instead (or set up a new folder)." >&2
  exit 1
fi

# One setup of the folder at a time (a second one waits): the leftovers of a setup that was cut off
# are then surely not another's at work. The lock is the folder itself, open here; a server that
# is started does not get it (8<&-), or it would hold it as long as it runs.
exec 8<"$inst"
if ! flock -n 8; then
  echo "Another setup of $inst is at work: waiting for it to end."
  flock 8
fi
# What a setup that was cut off left in the setup's own folder (programs, settings, databases not
# yet in place, and the work files of the steps that make and upgrade the databases, which get the
# folder as TMPDIR: the server, which lives on after the setup, does not) goes; nothing else of the
# folder is touched. Emptied, the folder goes at the end.
sdir=$(setup_folder "$inst") || exit 1
clear_setup_folder "$inst" || exit 1
trap 'rmdir -- "$sdir" 2>/dev/null || true' EXIT

# A step that fails after the programs are in place (a full disk, say) is named, with what to do;
# the program step and the refusals say their own.
step=
trap '[ -z "$step" ] || echo "The setup of $inst stopped while $step (see above). Mend the cause shown there (if the disk is full, make room) and set up again." >&2' ERR

umask 077
ini="$inst/quendal.ini"
if [ ! -f "$ini" ]; then
  step="writing the settings file $ini"
  # Written beside and renamed: one cut off would hold no password, and no later setup would mend it.
  new_ini=$(mktemp "$sdir/quendal.ini.XXXXXX")
  pw=$(openssl rand -hex 12)
  cat > "$new_ini" <<INI || { rm -f "$new_ini"; false; }
[Datenbank]
Benutzer=SYSDBA
Passwort=$pw

[Zentral]
Host=
Pfad=/opt/databases/VELMAREXTERN.GDB
Benutzer=
Passwort=

[Internet]
SchemaServer=
StandardZiel=www.kelbrand-velmar.de
ErreichbarkeitsHost=
INI
  mv -f "$new_ini" "$ini"
  step=
fi
chmod 600 "$ini"
# The database password of the [Datenbank] section; it reaches the tools in the environment only.
ISC_PASSWORD=$(awk '/^[[:space:]]*\[/ { s = $0; gsub(/[[:space:]\r]/, "", s); next }
  s == "[Datenbank]" && /^[[:space:]]*Passwort[[:space:]]*=/ { sub(/^[^=]*=/, ""); sub(/\r$/, ""); print; exit }' "$ini")
[ -n "$ISC_PASSWORD" ] || { echo "$ini: [Datenbank] Passwort= is missing" >&2; exit 1; }
export ISC_USER=SYSDBA ISC_PASSWORD
umask 022

# The build keeps its debug information; the installed programs go without it (a smaller file
# loads faster at every start). Quendal and Sorvane belong together: both are written beside their
# places first and renamed only when both are whole, so that a setup that fails half-way (a full
# disk) leaves the previous pair as it was, not a new Quendal with the old Sorvane.
names=() temps=()
for prog in sorvane quendal; do
  for dir in match display; do
    [ -x "$top/build/src/$dir/$prog" ] || continue
    if tmp=$(mktemp "$sdir/$prog.XXXXXX"); then
      temps+=("$tmp")
      if install -s -m 755 "$top/build/src/$dir/$prog" "$tmp"; then names+=("$prog"); continue; fi
    fi
    rm -f "${temps[@]}"
    echo "The program $prog could not be installed in $inst (see above): the previous programs are left as they were. Mend the cause shown there (if the disk is full, make room) and set up again." >&2
    exit 1
  done
done
for i in "${!names[@]}"; do mv -f "${temps[$i]}" "$inst/${names[$i]}"; done

# A root is made once it has its security database and a configuration that names it. One that an
# init of older scripts left half-made is made anew, as is the root of a copy (cp -a), whose
# configuration names the original's security database; both keep their port (a move comes below).
if [ ! -f "$root/security3.fdb" ] || ! grep -qxF "SecurityDatabase = $root/security3.fdb" "$root/firebird.conf" 2>/dev/null; then
  if [ -f "$root/firebird.conf" ]; then
    port=$(port_of "$root")
    # The folder was moved while its server ran: that server still names the earlier place. It is
    # ended here and started again below with the configuration of this place.
    if [ -f "$root/security3.fdb" ] && bash "$fbserver" running "$root"; then
      step="stopping the database server of $root, which runs with the configuration of the folder's earlier place"
      bash "$fbserver" stop "$root" 8<&-
    fi
  else
    port="${want:-3051}"
    refuse_if_taken "$port"
  fi
  step="preparing the database server in $root"
  bash "$fbserver" init "$root" "$port"
fi
step="starting the database server of $root"
current=$(port_of "$root")
if bash "$fbserver" running "$root"; then
  if [ -n "$want" ] && [ "$want" != "$current" ]; then
    echo "The installation's database server runs on port $current, not on QUENDAL_PORT=$want. To move it, end" >&2
    echo "Quendal and Sorvane, stop it (bash scripts/fbserver.sh stop \"$root\") and set up again with" >&2
    echo "QUENDAL_PORT=$want." >&2
    exit 1
  fi
  # It may still be starting (a repair after a crash comes first): waited for until it accepts.
  bash "$fbserver" start "$root" 8<&-
else
  port="${want:-$current}"
  refuse_if_taken "$port"
  if [ "$port" != "$current" ]; then
    bash "$fbserver" port "$root" "$port"
    echo "The installation's database server moved from port $current to port $port."
  fi
  bash "$fbserver" start "$root" 8<&-
fi
if [ ! -f "$inst/quendal.gdb" ]; then
  step="creating the database $inst/quendal.gdb"
  # Made in the setup's folder and named quendal.gdb only when whole, with its layout: one that a
  # setup cut off left half-made would be taken for whole by the next setup, which only upgrades.
  # A new name each time (the folder is this setup's alone): the server refuses to create a database
  # by the name of one it still holds open, as it may for a setup cut off.
  new_db=$(mktemp -u "$sdir/quendal.XXXXXX.gdb")
  { TMPDIR=$sdir bash "$fbserver" createdb "$root" "$new_db" && FIREBIRD="$root/client" isql-fb -q -bail "$new_db" -i "$top/db/layout.sql"; } ||
    { rm -f -- "$new_db"; false; }
  place_new "$new_db" "$inst/quendal.gdb"
else
  step="upgrading the database $inst/quendal.gdb"
  TMPDIR=$sdir bash "$fbserver" upgradedb "$root" "$inst/quendal.gdb"
fi
step="setting up the competition exchange (central.sh install)"
TMPDIR=$sdir bash "$top/scripts/central.sh" install "$inst" "$root"
step=
if [ -n "$(ini_get "$ini" Zentral Host)" ]; then
  echo "Installation ready: $inst"
else
  echo "Installation ready: $inst, without a central database (see above)"
fi
