#!/bin/sh
# Regenerates the sample test files with the simulator: kmsim record, fixed seeds and dates,
# so the files and their ground truth (*.truth.json) are the same on every machine.
# Usage: make-samples.sh [path/to/kmsim]
set -eu
KMSIM=${1:-kmsim}
cd "$(dirname "$0")"
common="--breaker-type LW36-126 --maker KMSIM-WORKS --location Bay-3 --company KMSIM-lab --operator Demo"
"$KMSIM" record --out close-12ch.vud --truth close-12ch.truth.json --mode 3 --op close --channels 12 \
    --time 0.3 --rate 100k --seed 101 --date "2024-03-18 09:12:05" $common --serial-number SIM-0101
"$KMSIM" record --out open-12ch.vud --truth open-12ch.truth.json --mode 3 --op open --channels 12 \
    --time 0.3 --rate 100k --seed 102 --date "2024-03-18 09:14:40" $common --serial-number SIM-0101
"$KMSIM" record --out three-phase.vud --truth three-phase.truth.json --mode 4 --op close --channels 6 \
    --time 0.3 --rate 100k --seed 103 --mounting falling --date "2024-03-18 10:02:31" $common --serial-number SIM-0102
"$KMSIM" record --out close-open.vud --truth close-open.truth.json --mode 3 --op close-open --delay1 80 \
    --channels 12 --time 0.5 --rate 100k --seed 104 --date "2024-03-18 10:30:00" $common --serial-number SIM-0101
"$KMSIM" record --out time-10k-usb.vud --truth time-10k-usb.truth.json --mode 2 --op open --channels 3 \
    --time 1.0 --rate 10k --usb --seed 105 --date "2024-03-19 14:45:12" $common --serial-number SIM-0103
