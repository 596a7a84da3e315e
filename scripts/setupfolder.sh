# The installation folder of a setup and the setup's own folder in it; sourced by setup.sh and
# installation.sh.

# Fails (status 2, saying why) for an installation folder PATH (absolute, or seen from the working
# folder) that the server's configuration or quendal.ini cannot carry: '#' starts a comment there,
# '"', ',', ';' and '\' change what the settings file reads, firebird.conf expands "$(...)" as a
# macro ($(root), $(this)), and Firebird reads a ':' in a database's path as the end of a server's
# name. Blanks, quotes and a lone '$' are fine.
usable_install_path() {
  local p=$1
  case $p in /*) ;; *) p=$PWD/$p ;; esac
  case $p in
  *[\#\"\,\;\\:]* | *'$('* | *[[:cntrl:]]*)
    echo "The installation folder $(printf %q "$p") holds one of # \" , ; \\ : or \$( or a control character," >&2
    echo "which the database server's configuration or quendal.ini cannot carry: choose a folder name without them." >&2
    return 2 ;;
  esac
}
