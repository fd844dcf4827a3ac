#!/usr/bin/env bash
# Sets everything up and starts dornick-host on the simulated devices.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
# Files to try the operations with: an ECU firmware file and a map.
demo="$root/build/demo"
mkdir -p "$demo"
[ -f "$demo/ecu-firmware.dud" ] || "$root/build/make-dud" --size 40000 --seed 7 "$demo/ecu-firmware.dud"
[ -f "$demo/stock.map" ] || head -c 2048 /dev/urandom >"$demo/stock.map"
echo "Demo files: $demo/ecu-firmware.dud (ECU firmware), $demo/stock.map (map)"
exec "$root/build/dornick-host" --demo "$@"
