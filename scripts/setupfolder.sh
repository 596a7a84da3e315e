# The installation folder of a setup, the setup's own folder in it, and the settings file's keys;
# sourced by setup.sh, installation.sh and central.sh, after folder.sh.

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
# ours to empty; a mount point, or a folder on another file system, holds what is mounted there,
# and a rename out of it into INST would be no rename) is refused.
setup_folder() {
  local d="$1/.quendal-setup"
  case $1 in /?*) ;; *) echo "setup_folder: $1 is no absolute folder" >&2; return 1 ;; esac
  if [ ! -e "$d" ] && [ ! -L "$d" ]; then mkdir -m 700 -- "$d" || return 1; fi
  if [ -L "$d" ] || [ ! -d "$d" ] || [ ! -O "$d" ] || [ "$(readlink -f -- "$d")" != "$(readlink -f -- "$1")/.quendal-setup" ] ||
    mountpoint -q -- "$d" || [ "$(stat -L -c %d -- "$d")" != "$(stat -L -c %d -- "$1")" ]; then
    echo "$d is not the setup's own folder (a folder of this user on the installation folder's file system, no symbolic" >&2
    echo "link nor mount point): move it away and set up again." >&2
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

# INI SECTION KEY VALUE [SECTION KEY VALUE ...]: sets each key in its section (a section is added
# when missing), all in one write: the file is written in the setup's folder and renamed, so that a
# setup cut off (a full disk) leaves the old file whole, never a [Zentral] with its Host and without
# the rest, which every later setup would leave alone. The values may be a password: they reach awk
# in the environment, not on its command line.
# Outside a setup the setup's folder is made for the write and goes again.
ini_set() {
  local ini=$1 dir tmp made=; shift
  dir="$(dirname -- "$ini")/.quendal-setup"
  [ -e "$dir" ] || [ -L "$dir" ] || made=1
  dir=$(setup_folder "$(dirname -- "$ini")") || return 1
  tmp=$(mktemp "$dir/quendal.ini.XXXXXX") || return 1
  if ! (
    n=0
    while [ $# -ge 3 ]; do
      n=$((n + 1))
      export "INI_SEC_$n=[$1]" "INI_KEY_$n=$2" "INI_WERT_$n=$3"
      shift 3
    done
    export INI_N=$n
    exec awk '
      BEGIN { n = ENVIRON["INI_N"] + 0
        for (i = 1; i <= n; i++) { sec[i] = ENVIRON["INI_SEC_" i]; key[i] = ENVIRON["INI_KEY_" i]; val[i] = ENVIRON["INI_WERT_" i] } }
      # The keys of section s that the file has not held, at the end of the section.
      function rest(s,  i) { for (i = 1; i <= n; i++) if (sec[i] == s && !done[i]) { print key[i] "=" val[i]; done[i] = 1 } }
      /^\[/ { if (cur != "") rest(cur); cur = $0; print; next }
      { for (i = 1; i <= n; i++) if (sec[i] == cur && index($0, key[i] "=") == 1) { if (!done[i]) print key[i] "=" val[i]; done[i] = 1; next }
        print }
      END { if (cur != "") rest(cur)
        for (i = 1; i <= n; i++) if (!done[i]) { print ""; print sec[i]; rest(sec[i]) } }
    ' "$ini" > "$tmp"
  ) || ! mv -f "$tmp" "$ini"; then
    rm -f "$tmp"
    [ -z "$made" ] || rmdir -- "$dir" 2>/dev/null || true
    return 1
  fi
  [ -z "$made" ] || rmdir -- "$dir" 2>/dev/null || true
}
ini_get() { # INI SECTION KEY
  awk -v sec="[$2]" -v key="$3" '/^\[/ { insec = ($0 == sec); next } insec && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}
