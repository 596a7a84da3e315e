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
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
inst="${QUENDAL_INSTALL:-$top/installation}"
fbserver="$top/scripts/fbserver.sh"
. "$top/scripts/port.sh"
want="${QUENDAL_PORT:-}"
# The command to run again, as the user ran it (start-quendal.sh and setup.sh pass theirs down).
setup_script="${QUENDAL_SETUP_SCRIPT:-$0}"
if [ -n "$want" ] && ! valid_port "$want"; then
  echo "QUENDAL_PORT=$want is no port number (1-65535)" >&2; exit 2
fi

# Only the server named in the root's server.pid is the installation's own; anything else on the
# port would answer the programs with another server's (or no) login.
refuse_if_taken() {
  if port_open "$1"; then
    echo "Port $1 on 127.0.0.1 is held by another program, so the installation's database server cannot use it." >&2
    local again="QUENDAL_PORT=$(( $1 < 65535 ? $1 + 1 : 3051 )) bash $(printf %q "$setup_script")"
    [ -z "${QUENDAL_INSTALL:-}" ] || again="QUENDAL_INSTALL=$(printf %q "$inst") $again"
    echo "Choose a free port with QUENDAL_PORT, e.g.: $again" >&2
    exit 1
  fi
}

mkdir -p "$inst"
inst="$(cd "$inst" && pwd)"
umask 077
ini="$inst/quendal.ini"
if [ ! -f "$ini" ]; then
  pw=$(openssl rand -hex 12)
  cat > "$ini" <<INI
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
    if tmp=$(mktemp "$inst/.$prog.XXXXXX"); then
      temps+=("$tmp")
      if install -s -m 755 "$top/build/src/$dir/$prog" "$tmp"; then names+=("$prog"); continue; fi
    fi
    rm -f "${temps[@]}"
    echo "The program $prog could not be installed in $inst (see above): the previous programs are left as they were. Make room and set up again." >&2
    exit 1
  done
done
for i in "${!names[@]}"; do mv -f "${temps[$i]}" "$inst/${names[$i]}"; done

root="$inst/firebird"
if [ ! -f "$root/firebird.conf" ]; then
  port="${want:-3051}"
  refuse_if_taken "$port"
  bash "$fbserver" init "$root" "$port"
fi
current=$(port_of "$root")
if bash "$fbserver" running "$root"; then
  if [ -n "$want" ] && [ "$want" != "$current" ]; then
    echo "The installation's database server runs on port $current, not on QUENDAL_PORT=$want. To move it, end" >&2
    echo "Quendal and Sorvane, stop it (bash scripts/fbserver.sh stop \"$root\") and set up again with" >&2
    echo "QUENDAL_PORT=$want." >&2
    exit 1
  fi
  # It may still be starting (a repair after a crash comes first): waited for until it accepts.
  bash "$fbserver" start "$root"
else
  port="${want:-$current}"
  refuse_if_taken "$port"
  if [ "$port" != "$current" ]; then
    bash "$fbserver" port "$root" "$port"
    echo "The installation's database server moved from port $current to port $port."
  fi
  bash "$fbserver" start "$root"
fi
if [ ! -f "$inst/quendal.gdb" ]; then
  bash "$fbserver" createdb "$root" "$inst/quendal.gdb"
  FIREBIRD="$root/client" isql-fb -q -bail "$inst/quendal.gdb" -i "$top/db/layout.sql"
else
  bash "$fbserver" upgradedb "$root" "$inst/quendal.gdb"
fi
bash "$top/scripts/central.sh" install "$inst" "$root"
echo "Installation ready: $inst"
