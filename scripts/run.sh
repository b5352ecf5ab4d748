#!/usr/bin/env bash
# Sets up, builds and starts Orvanel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec "${ORVANEL_BUILD:-build}/Orvanel" "$@"
