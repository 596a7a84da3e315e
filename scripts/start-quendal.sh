#!/usr/bin/env bash
# Sets everything up (when needed) and starts Quendal from its installation folder.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUENDAL_SETUP_SCRIPT="$0" bash "$top/scripts/setup.sh"
inst="${QUENDAL_INSTALL:-$top/installation}"
cd "$inst" && exec ./quendal "$@"
