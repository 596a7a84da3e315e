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
