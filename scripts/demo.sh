#!/usr/bin/env bash
# Sets everything up and starts dornick-host on the simulated devices.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/dornick-host" --demo "$@"
