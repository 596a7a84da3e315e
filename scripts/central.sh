#!/usr/bin/env bash
# The competition exchange of an installation: ships the schema of the competition file and, for
# a try-out without a central server, creates the central database VELMAREXTERN.GDB on the
# installation's own server with one sample competition under an access code, and points
# quendal.ini's [Zentral] at it (only while [Zentral] names no server).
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
code_probe="PROBE-2026"
name_probe="Kreispokal Radball Kelbach 2026"

isql_as() { # ROOT DBFILE, script on stdin
  FIREBIRD="$1/client" isql-fb -q -bail "$2"
}

# INI SECTION KEY VALUE: sets the key in its section (the section is added when missing). The
# value may be a password: it reaches awk in the environment, not on its command line. The file is
# written beside and renamed: one cut off by a full disk would lose the database password.
ini_set() {
  local tmp; tmp=$(mktemp "$(dirname "$1")/.quendal.ini.XXXXXX")
  INI_WERT="$4" awk -v sec="[$2]" -v key="$3" '
    BEGIN { val = ENVIRON["INI_WERT"] }
    /^\[/ { if (insec && !done) { print key "=" val; done = 1 } insec = ($0 == sec); if (insec) found = 1; print; next }
    insec && index($0, key "=") == 1 { if (!done) print key "=" val; done = 1; next }
    { print }
    END { if (!found) { print ""; print sec } if (!done) print key "=" val }
  ' "$1" > "$tmp" && mv -f "$tmp" "$1" || { rm -f "$tmp"; return 1; }
}
ini_get() { # INI SECTION KEY
  awk -v sec="[$2]" -v key="$3" '/^\[/ { insec = ($0 == sec); next } insec && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

cmd=${1:-}; shift || true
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
  if [ -z "$(ini_get "$ini" Zentral Host)" ]; then
    db="$inst/VELMAREXTERN.GDB"
    if [ ! -e "$db" ]; then
      bash "$0" createdb "$root" "$db"
      # Made by the setup: the repair after a crash of the installation's server checks it. One
      # left without its competition (a full disk) would be taken for whole by the next setup.
      if ! { { [ "$(dirname "$root")" != "$inst" ] || bash "$here/fbserver.sh" owndb "$root" "$db"; } &&
        bash "$0" offer "$root" "$db" "$code_probe" "$name_probe" "$top/db/probewettbewerb.xml"; }; then
        rm -f "$db"; exit 1
      fi
    fi
    ini_set "$ini" Zentral Host 127.0.0.1
    ini_set "$ini" Zentral Pfad "$db"
    ini_set "$ini" Zentral Benutzer SYSDBA
    ini_set "$ini" Zentral Passwort "$ISC_PASSWORD"
    # The try-out runs on this machine: the reachability check asks this machine.
    [ -n "$(ini_get "$ini" Internet ErreichbarkeitsHost)" ] || ini_set "$ini" Internet ErreichbarkeitsHost 127.0.0.1
    echo "Zentrale Probe-Datenbank: $db, Code $code_probe"
  fi
  ;;
*) sed -n '2,9p' "$0"; exit 2 ;;
esac
