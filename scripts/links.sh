# Names of an installation's files and of the supervisor program; sourced by fbserver.sh,
# installation.sh and central.sh.

# How many other names FILE has, the temporary link an upgradedb of the server root ROOT makes for a
# database name with ':' (ROOT/tmp/upgradedb.*/database.fdb) not counted: that one is the
# installation's own. Another name (cp -al, ln) may be another installation's or program's.
other_links() {
  local links link
  links=$(stat -c %h "$1")
  for link in "$2"/tmp/upgradedb.*/database.fdb; do
    if [ "$link" -ef "$1" ]; then links=$((links - 1)); fi
  done
  echo $((links - 1))
}

# Those of FILES that have another name (other_links > 0, ROOT the server root), one per line.
with_other_links() {
  local root=$1 f; shift
  for f; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    if [ "$(other_links "$f" "$root")" -gt 0 ]; then printf '%s\n' "$f"; fi
  done
}

# The files of the server root ROOT that have another name: a copy of the folder made with cp -al
# shares them all with the original (configuration, security database, pid file, log), and its
# server would be taken for the other's. The supervisor's own list, the one its starts refuse by.
root_shared_files() {
  local prog
  prog=$(supervisor_program) || return 1
  [ ! -d "$1" ] || "$prog" shared "$1"
}

# The supervisor program the build made: the one of this checkout (a root keeps its own copy, so
# that it needs no checkout to start).
supervisor_program() {
  local p
  p="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/build/src/supervise/supervise"
  [ -x "$p" ] || { echo "$p is missing: build first (bash scripts/build.sh)" >&2; return 1; }
  printf '%s\n' "$p"
}

# The files of the installation whose server root is ROOT that have another name, one per line:
# the server's files, the settings and the databases (quendal.gdb, the try-out database and those
# ROOT/databases names), as a copy of the installation made with cp -al shares them.
shared_files() {
  local root=$1 inst name files=()
  inst=$(dirname "$root")
  root_shared_files "$root"
  for name in quendal.ini quendal.gdb VELMAREXTERN.GDB; do files+=("$inst/$name"); done
  while IFS= read -r name; do
    case $name in '' | */* | quendal.ini | quendal.gdb | VELMAREXTERN.GDB) ;; *) files+=("$inst/$name") ;; esac
  done < <(cat "$root/databases" 2>/dev/null)
  with_other_links "$root" "${files[@]}"
}

# Gives NEW (made in a folder of its own) the name FINAL, never over a file of that name: one rename,
# so that FINAL is never there half-made, nor with a second name (which owndb, the supervisor's
# repair and the setup's check for cp -al would refuse).
place_new() {
  mv -nT -- "$1" "$2" || return 1
  if [ -e "$1" ]; then
    echo "$2 exists already: the new one is left as $1" >&2
    return 1
  fi
}
