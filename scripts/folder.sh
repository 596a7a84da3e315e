# Folders named on a command line; sourced by the scripts.

# Fails, saying so, for a NAME given on a command line that holds a control character: a name is
# taken as given, and $(…) would drop a line break at its end and so name another folder.
plain_name() {
  case $1 in
  *[[:cntrl:]]*) echo "the name $(printf %q "$1") holds a line break or another control character" >&2; return 1 ;;
  esac
}

# The absolute path of the folder DIR as pwd gives it. An exported CDPATH does not lead it elsewhere,
# and a name such as "-P" or "-" is a folder's name, never an option of cd. Fails with a message
# naming DIR when there is no such folder, or when its name holds a control character.
folder() {
  local d=$1
  case $d in
  '') echo "no folder given" >&2; return 1 ;;
  /*) ;;
  *) d=./$d ;;
  esac
  plain_name "$1" || return 1
  (CDPATH='' cd -- "$d" 2>/dev/null && pwd) || { echo "the folder $1 does not exist (seen from $PWD)" >&2; return 1; }
}

# Whether PATH can stand in the server's configuration and as a database's path: in firebird.conf
# '#' starts a comment, '"' quotes and "$(" opens a macro ($(root), $(this)), and Firebird reads a
# ':' in a database's path as the end of a server's name. Blanks, quotes and a lone '$' are fine.
# The server and the tools resolve symbolic links first: the path they come to must do as well.
conf_path_ok() {
  local resolved p
  # The '.' keeps a line break at the end of the resolved path, which $(…) would drop.
  resolved=$(realpath -m -- "$1" && echo .) || return 1
  resolved=${resolved%$'\n.'}
  for p in "$1" "$resolved"; do
    case $p in
    *[\#\"\:]* | *'$('* | *[[:cntrl:]]*) return 1 ;;
    esac
  done
}
