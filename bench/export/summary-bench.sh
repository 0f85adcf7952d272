#!/bin/sh
# The batch summary over a folder of 200 simulated recordings, with one job and with two.
#   bench/export/summary-bench.sh [BUILD_DIR] [FOLDER]
# Makes the recordings on first use (kmsim record, fixed seeds), then times
# `vud analyse --summary` three times per job count and checks both outputs are equal.
set -eu
BUILD=${1:-build}
DIR=${2:-/tmp/vud-summary-bench}
KMSIM=$BUILD/bin/kmsim
VUD=$BUILD/bin/vud
if [ ! -f "$DIR/done" ]; then
    mkdir -p "$DIR"
    i=0
    while [ $i -lt 200 ]; do
        sub=$DIR/bay-$((i % 10))
        mkdir -p "$sub"
        case $((i % 4)) in
        0) args="--mode 3 --op close --channels 12 --time 0.5 --rate 100k" ;;
        1) args="--mode 3 --op open --channels 6 --time 0.3 --rate 100k" ;;
        2) args="--mode 2 --op open --channels 3 --time 1.0 --rate 10k" ;;
        3) args="--mode 4 --op close --channels 3 --time 0.5 --rate 100k" ;;
        esac
        "$KMSIM" record --out "$sub/test-$i.vud" $args --seed $((1000 + i))
        i=$((i + 1))
    done
    touch "$DIR/done"
fi
for jobs in 1 2; do
    for run in 1 2 3; do
        /usr/bin/time -f "jobs $jobs run $run: %e s wall, %M KB peak" \
            "$VUD" analyse --summary "$DIR" --jobs $jobs > "/tmp/vud-summary-$jobs.csv"
    done
done
cmp /tmp/vud-summary-1.csv /tmp/vud-summary-2.csv && echo "jobs 1 and 2: identical output"
