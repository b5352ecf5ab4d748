#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd "${ORVANEL_BUILD:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
