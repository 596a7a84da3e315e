#!/usr/bin/env bash
# Sets up a Quendal installation: packages, build, and the installation folder with the programs,
# the database server's root, quendal.gdb (with a scoreboard layout when new; the competition comes
# by download), quendal.ini and the competition exchange (scripts/installation.sh).
#   QUENDAL_INSTALL  installation folder (default: installation/ in this checkout)
#   QUENDAL_PORT     loopback port of the installation's database server (default 3051 at the
#                    first setup; given later, it moves the stopped server to that port, and a
#                    running one is refused: stop it first)
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
top="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
# The messages name the script the user ran (start-quendal.sh passes its own name).
export QUENDAL_SETUP_SCRIPT="${QUENDAL_SETUP_SCRIPT:-$0}"
# A folder name the installation cannot carry, or a port that is none, is refused before the build,
# which takes minutes.
. "$top/scripts/folder.sh"
. "$top/scripts/setupfolder.sh"
. "$top/scripts/port.sh"
usable_install_path "${QUENDAL_INSTALL:-$top/installation}" || exit 2
usable_port_setting "${QUENDAL_PORT:-}" || exit 2
bash "$top/scripts/build.sh"
exec bash "$top/scripts/installation.sh"
