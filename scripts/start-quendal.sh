#!/usr/bin/env bash
# Sets everything up (when needed) and starts Quendal from its installation folder.
set -euo pipefail
# A CDPATH from the caller must not send a relative cd elsewhere.
unset CDPATH
top="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
QUENDAL_SETUP_SCRIPT="$0" bash "$top/scripts/setup.sh"
inst="${QUENDAL_INSTALL:-$top/installation}"
. "$top/scripts/folder.sh"
cd -- "$(folder "$inst")" && exec ./quendal "$@"
