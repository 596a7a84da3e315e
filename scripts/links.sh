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
