#!/usr/bin/env bash
# The competition exchange of an installation: ships the schema of the competition file and, for
# a try-out without a central server, creates the central database VELMAREXTERN.GDB on the
# installation's own server with one sample competition under an access code, and points
# quendal.ini's [Zentral] at it (only while [Zentral] names no server, or names the try-out
# database of the folder the installation was moved or copied from).
#   central.sh install INST ROOT        schema, try-out database, settings
#   central.sh createdb ROOT DBFILE     an empty central database (tables of db/central.sql)
#   central.sh offer ROOT DBFILE CODE NAME FILE   offers FILE under CODE (ART 'Spieltag')
#   central.sh ergebnis INST [CODE]     prints the results file the upload stored under CODE
#                                       (default PROBE-2026) in the central database of INST/quendal.ini
# The SYSDBA password comes in ISC_PASSWORD (ergebnis reads [Zentral] of quendal.ini): a command
# line is visible to every local user.
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd -- "$here/.." && pwd)"
. "$here/sql.sh"
. "$here/folder.sh"
. "$here/links.sh"
. "$here/setupfolder.sh"
code_probe="PROBE-2026"
name_probe="Kreispokal Radball Kelbach 2026"

isql_as() { # ROOT DBFILE, script on stdin
  FIREBIRD="$1/client" isql-fb -q -bail "$2"
}

cmd=${1:-}; shift || true
case $cmd in
ergebnis | createdb | offer | install) ;;
*) sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2; exit 2 ;;
esac
if [ "$cmd" = ergebnis ]; then
  [ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: central.sh ergebnis INST [CODE]" >&2; exit 2; }
  code=${2:-$code_probe}
  # The installation's folder, wherever it was set up: "installation" is the default's name in the
  # checkout, seen from there.
  hint="give the installation folder (for one set up elsewhere, the QUENDAL_INSTALL of its setup)"
  inst=$(folder "$1") || { echo "central.sh ergebnis: $hint" >&2; exit 1; }
  ini="$inst/quendal.ini"
  [ -f "$ini" ] || { echo "central.sh ergebnis: $inst holds no quendal.ini; $hint" >&2; exit 1; }
  host=$(ini_get "$ini" Zentral Host) pfad=$(ini_get "$ini" Zentral Pfad)
  [ -n "$host" ] || { echo "$ini names no central server ([Zentral] Host)" >&2; exit 1; }
  ISC_USER=$(ini_get "$ini" Zentral Benutzer) ISC_PASSWORD=$(ini_get "$ini" Zentral Passwort)
  export ISC_USER ISC_PASSWORD
  out=$(mktemp) || exit 1
  trap 'rm -f "$out"' EXIT
  # The row the upload writes, chosen as the programs choose it: the first match-day row of exactly
  # that code that has not expired.
  printf "set list on;\nset blob all;\nselect XMLDATEIERGEBNIS from WETTBEWERBEXTERN\n  where TOKEN = %s and ART = 'Spieltag' and (TOKENABGELAUFEN is null or TOKENABGELAUFEN = '0')\n  order by WETTBEWERBEXTERN_ID rows 1;\n" \
    "$(sql_literal "$code")" | FIREBIRD="$inst/firebird/client" isql-fb -q -bail "$host:$pfad" > "$out"
  # The list form: an empty line, the column's name with the blob's id (or <null>), the content,
  # and three line ends of isql's own (also after content that ends without one).
  if [ ! -s "$out" ]; then echo "no competition under the code $code in $host:$pfad" >&2; exit 1; fi
  if sed -n 2p "$out" | grep -q '<null>$'; then echo "nothing uploaded under the code $code yet" >&2; exit 1; fi
  sed '1,2d' "$out" | head -c -3
  exit 0
fi
: "${ISC_PASSWORD:?ISC_PASSWORD must hold the database password}"
export ISC_USER=SYSDBA ISC_PASSWORD
case "$cmd" in
createdb)
  root=$(folder "$1") db=$2
  [ -e "$db" ] && exit 0
  version=$(sed -n 's/^project(Quendal VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  {
    printf "create database %s user 'SYSDBA' password %s page_size 8192;\ncommit;\n" "$(sql_literal "$db")" "$(sql_literal "$ISC_PASSWORD")"
    cat "$top/db/central.sql"
    printf "insert into SOFTWAREVERSION (APPLICATION, VERSION, DATENBANK) values ('quendal', '%s', '%s');\ncommit;\n" \
      "$version" "${version%.*}"
  } | FIREBIRD="$root/client" isql-fb -q -bail >/dev/null || { rm -f "$db"; exit 1; }
  ;;
offer)
  root=$(folder "$1") db=$2 code=$3 name=$4 file=$5
  [ -f "$file" ] || { echo "offer: $file is no file" >&2; exit 2; }
  # The blob holds the file byte for byte (whatever its encoding, its line ends, NUL bytes): it goes
  # as hexadecimal literals of 16000 bytes each, appended to the row just inserted, and never
  # through shell text.
  {
    printf "set term ^ ;\nexecute block as declare variable id integer;\nbegin\n"
    printf "  insert into WETTBEWERBEXTERN (NUMMER, TOKEN, ART, WETTBEWERBSNAME, APILINK, XMLDATEI, TOKENABGELAUFEN)\n"
    printf "    values (1, %s, 'Spieltag', %s, '', '', '0') returning WETTBEWERBEXTERN_ID into :id;\n" "$(sql_literal "$code")" "$(sql_literal "$name")"
    printf "  rdb\$set_context('USER_SESSION', 'ANGEBOT', :id);\nend^\nset term ; ^\n"
    od -An -v -tx1 "$file" | tr -d ' \n' | fold -w 32000 | while read -r hex || [ -n "$hex" ]; do
      printf "update WETTBEWERBEXTERN set XMLDATEI = XMLDATEI || x'%s'\n  where WETTBEWERBEXTERN_ID = rdb\$get_context('USER_SESSION', 'ANGEBOT');\n" "$hex"
    done
    printf "commit;\n"
  } | isql_as "$root" "$db"
  ;;
install)
  inst=$(folder "$1") root=$(folder "$2")
  install -m 644 "$top/src/exchange/velmarwettbewerb.xsd" "$inst/velmarwettbewerb.xsd"
  ini="$inst/quendal.ini"
  db="$inst/VELMAREXTERN.GDB"
  host=$(ini_get "$ini" Zentral Host) pfad=$(ini_get "$ini" Zentral Pfad)
  own_root=; [ "$(dirname "$root")" = "$inst" ] && own_root=1
  # [Zentral] names this installation's try-out database; or it names the try-out database of
  # another folder as a setup writes it (this machine's own server, SYSDBA with this installation's
  # password): the old place of an installation that was moved or copied (mv, cp -a), whose
  # database is another server's or none. Any other entry is a real central server, left alone.
  names_own=; [ "$host" = 127.0.0.1 ] && [ "$pfad" = "$db" ] && names_own=1
  elsewhere=
  if [ -z "$names_own" ] && [ "$host" = 127.0.0.1 ] && [ "${pfad##*/}" = VELMAREXTERN.GDB ] &&
    [ "$(ini_get "$ini" Zentral Benutzer)" = SYSDBA ] && [ "$(ini_get "$ini" Zentral Passwort)" = "$ISC_PASSWORD" ]; then
    elsewhere=1
  fi
  # Whether the installation is to have the try-out: no central server named, or a try-out one.
  tryout=; { [ -z "$host" ] || [ -n "$names_own" ] || [ -n "$elsewhere" ]; } && tryout=1
  if [ -n "$tryout" ]; then
    if [ -e "$db" ] || [ -L "$db" ]; then
      # Only a try-out database that a setup of this installation (or of the one it was copied from)
      # made and named for the repair is taken, or the one [Zentral] names: a file of that name
      # beside the programs may be a user's, which the repair must not mend.
      if [ -z "$names_own" ] && ! { [ -n "$own_root" ] && grep -qxF VELMAREXTERN.GDB "$root/databases" 2>/dev/null; }; then
        echo "$db was not made by a setup of this installation: it is left as it is, and no try-out central database"
        echo "is set up. Move the file away and set up again for the try-out (code $code_probe)."
        exit 0
      fi
    else
      # Made in the setup's folder with its competition and named VELMAREXTERN.GDB only when whole:
      # one that a setup cut off left without tables or competition would be taken for whole by the
      # next setup.
      # A new name each time, as for quendal.gdb (installation.sh).
      sdir=$(setup_folder "$inst") || exit 1
      new=$(mktemp -u "$sdir/VELMAREXTERN.XXXXXX.GDB") || exit 1
      { bash "$0" createdb "$root" "$new" &&
        bash "$0" offer "$root" "$new" "$code_probe" "$name_probe" "$top/db/probewettbewerb.xml"; } || { rm -f -- "$new"; exit 1; }
      place_new "$new" "$db" || exit 1
    fi
  fi
  # The try-out database is the setup's: the repair after a crash of the installation's server
  # checks it. Named for it right after it got its name, and again by a later setup as long as
  # [Zentral] names it as the try-out, should one have been cut off before. Only a file in its
  # place, with no second name (owndb).
  if [ -f "$db" ] && [ -n "$own_root" ] && [ -n "$tryout" ]; then
    bash "$here/fbserver.sh" owndb "$root" "$db"
  fi
  if [ -z "$host" ] || [ -n "$elsewhere" ]; then
    # The try-out runs on this machine: the reachability check asks this machine.
    internet=()
    [ -n "$(ini_get "$ini" Internet ErreichbarkeitsHost)" ] || internet=(Internet ErreichbarkeitsHost 127.0.0.1)
    ini_set "$ini" Zentral Host 127.0.0.1 Zentral Pfad "$db" Zentral Benutzer SYSDBA Zentral Passwort "$ISC_PASSWORD" "${internet[@]}" || exit 1
    [ -z "$elsewhere" ] || echo "[Zentral] named the try-out database of $(dirname -- "$pfad"), another folder's: it names this installation's own now."
    echo "Zentrale Probe-Datenbank: $db, Code $code_probe"
  fi
  ;;
esac
