# Folders named on a command line; sourced by the scripts.

# The absolute path of the folder DIR as pwd gives it. An exported CDPATH does not lead it elsewhere,
# and a name such as "-P" or "-" is a folder's name, never an option of cd. Fails with a message
# naming DIR when there is no such folder.
folder() {
  local d=$1
  case $d in
  '') echo "no folder given" >&2; return 1 ;;
  /*) ;;
  *) d=./$d ;;
  esac
  (CDPATH='' cd -- "$d" 2>/dev/null && pwd) || { echo "the folder $1 does not exist (seen from $PWD)" >&2; return 1; }
}

# Whether PATH can stand in the server's configuration and as a database's path: in firebird.conf
# '#' starts a comment, '"' quotes and "$(" opens a macro ($(root), $(this)), and Firebird reads a
# ':' in a database's path as the end of a server's name. Blanks, quotes and a lone '$' are fine.
conf_path_ok() {
  case $1 in
  *[\#\"\:]* | *'$('* | *[[:cntrl:]]*) return 1 ;;
  esac
}
