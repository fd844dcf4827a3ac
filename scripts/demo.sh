#!/usr/bin/env bash
# Sets everything up and starts dornick-host on the simulated devices.
#   scripts/demo.sh [--old-firmware] [host options...]
#   --old-firmware  the simulated Live Tuner starts on firmware 1.0, so that the automatic
#                   update (on start and on "Check devices") can be seen
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host_args=()
for arg in "$@"; do
  case "$arg" in
    --old-firmware) export DORNICK_SIMULATOR_LIVE_TUNER_FIRMWARE=0x0100 ;;
    *) host_args+=("$arg") ;;
  esac
done
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
# Files to try the operations with: an ECU firmware file, a map, and firmware for the simulated
# Live Tuner.
demo="$root/build/demo"
mkdir -p "$demo"
[ -f "$demo/ecu-firmware.dud" ] || "$root/build/make-dud" --size 40000 --seed 7 "$demo/ecu-firmware.dud"
[ -f "$demo/stock.map" ] || head -c 2048 /dev/urandom >"$demo/stock.map"
[ -f "$demo/live-tuner-firmware.dud" ] ||
  "$root/build/make-dud" --live-tuner 0x0101 --seed 3 "$demo/live-tuner-firmware.dud"
# The installed firmware the automatic update uses, in a data folder named for this run only:
# it is made for the simulated Live Tuner, and the host runs on simulated devices.
mkdir -p "$demo/data/Quorvane"
cp "$demo/live-tuner-firmware.dud" "$demo/data/Quorvane/LiveTuner.dud"
export XDG_DATA_DIRS="$demo/data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
echo "Demo files: $demo/ecu-firmware.dud (ECU firmware), $demo/stock.map (map),"
echo "            $demo/live-tuner-firmware.dud (Live Tuner firmware 1.1)"
exec "$root/build/dornick-host" --demo "${host_args[@]}"
