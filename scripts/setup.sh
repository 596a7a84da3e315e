#!/usr/bin/env bash
# Sets up a Quendal installation: packages, build, and the installation folder with the programs,
# the database server's root, quendal.gdb (with a scoreboard layout when new; the competition comes
# by download), quendal.ini and the competition exchange (scripts/central.sh).
#   QUENDAL_INSTALL  installation folder (default: installation/ in this checkout)
#   QUENDAL_PORT     loopback port of the installation's database server (default 3051)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
inst="${QUENDAL_INSTALL:-$top/installation}"
port="${QUENDAL_PORT:-3051}"
bash "$top/scripts/build.sh"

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
# loads faster at every start).
for prog in quendal sorvane; do
  [ -x "$top/build/src/match/$prog" ] && install -s -m 755 "$top/build/src/match/$prog" "$inst/$prog"
  [ -x "$top/build/src/display/$prog" ] && install -s -m 755 "$top/build/src/display/$prog" "$inst/$prog"
done

root="$inst/firebird"
[ -f "$root/firebird.conf" ] || bash "$top/scripts/fbserver.sh" init "$root" "$port"
if ! (exec 3<>"/dev/tcp/127.0.0.1/$(sed -n 's/^RemoteServicePort *= *//p' "$root/firebird.conf")") 2>/dev/null; then
  bash "$top/scripts/fbserver.sh" start "$root"
fi
if [ ! -f "$inst/quendal.gdb" ]; then
  bash "$top/scripts/fbserver.sh" createdb "$root" "$inst/quendal.gdb"
  FIREBIRD="$root/client" isql-fb -q -bail "$inst/quendal.gdb" -i "$top/db/layout.sql"
fi
bash "$top/scripts/central.sh" install "$inst" "$root"
echo "Installation ready: $inst"
