# Hard links of an installation's files; sourced by fbserver.sh and installation.sh.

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

# The files of the installation whose server root is ROOT that have another name (other_links > 0),
# one per line: the server's files, the settings and the databases (quendal.gdb, the try-out
# database and those ROOT/databases names). A copy made with cp -al shares them all with the
# original; its server would be taken for the other's and serve the other's databases.
shared_files() {
  local root=$1 inst f name
  inst=$(dirname "$root")
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    if [ "$(other_links "$f" "$root")" -gt 0 ]; then printf '%s\n' "$f"; fi
  done < <(
    find "$root" -path "$root/tmp" -prune -o -type f -links +1 -print0 2>/dev/null
    for name in quendal.ini quendal.gdb VELMAREXTERN.GDB; do printf '%s\0' "$inst/$name"; done
    while IFS= read -r name; do
      case $name in '' | */* | quendal.ini | quendal.gdb | VELMAREXTERN.GDB) ;; *) printf '%s\0' "$inst/$name" ;; esac
    done < <(cat "$root/databases" 2>/dev/null)
  ) 2>/dev/null
}
