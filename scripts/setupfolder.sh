# The installation folder of a setup and the setup's own folder in it; sourced by setup.sh,
# installation.sh and central.sh, after folder.sh.

# Fails (status 2, saying why) for an installation folder PATH (absolute, or seen from the working
# folder) that the server's configuration (conf_path_ok) or quendal.ini cannot carry: there '#'
# starts a comment, and '"', ',', ';' and '\' change what the settings file reads.
usable_install_path() {
  local p=$1
  case $p in /*) ;; *) p=$PWD/$p ;; esac
  if ! conf_path_ok "$p" || [[ $p == *[,\;\\]* ]]; then
    echo "The installation folder $(printf %q "$p") holds one of # \" , ; \\ : or \$( or a control character," >&2
    echo "which the database server's configuration or quendal.ini cannot carry: choose a folder name without them." >&2
    return 2
  fi
}

# The setup makes the programs, quendal.ini and the databases in INST/.quendal-setup and renames
# them into place when whole (the same file system: a rename is one step). What a setup cut off left
# is removed from there by the next one, and from nowhere else: a name beside the programs such as
# .quendal.backup is the user's.
# Prints the path of the setup's folder of INST (a folder as `folder` gives it), made when missing.
# Anything else of that name (a symbolic link may lead anywhere; a folder of another user is not
# ours to empty) is refused.
setup_folder() {
  local d="$1/.quendal-setup"
  case $1 in /?*) ;; *) echo "setup_folder: $1 is no absolute folder" >&2; return 1 ;; esac
  if [ ! -e "$d" ] && [ ! -L "$d" ]; then mkdir -m 700 -- "$d" || return 1; fi
  if [ -L "$d" ] || [ ! -d "$d" ] || [ ! -O "$d" ] || [ "$(readlink -f -- "$d")" != "$(readlink -f -- "$1")/.quendal-setup" ]; then
    echo "$d is not the setup's own folder (a folder of this user, no symbolic link): move it away and set up again." >&2
    return 1
  fi
  printf '%s\n' "$d"
}

# Empties the setup's folder of INST: what a setup cut off left there. Only while no other setup of
# INST is at work (installation.sh holds the folder's lock).
clear_setup_folder() {
  local d
  d=$(setup_folder "$1") || return 1
  case $d in "$1/.quendal-setup") ;; *) return 1 ;; esac
  find "$d" -xdev -mindepth 1 -delete
}
