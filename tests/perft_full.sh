#!/bin/sh
# Checks every position of the complete perft suites to its deepest listed count
# (several hours of processor time; the normal tests use the slices in tests/data).
#
#   tests/perft_full.sh <suite directory> [build directory] [threads]
#
# The suite directory holds perft-tricky.txt, perft-chess960.txt and perft-random.txt
# in the "id / epd / perft <plies> <leaves>" format. The build directory (default:
# build) is configured with cmake; threads defaults to the number of processors.
# Set VARNIC_PERFT_MAX_DEPTH=<plies> for a quicker pass over every position, and
# VARNIC_PERFT_PICKER=1 to count through the engine's perft (the move picker, about
# three times slower) instead of the legal-move list.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 <suite directory> [build directory] [threads]" >&2
  exit 2
fi
suites=$(cd "$1" && pwd)
build=${2:-build}
threads=${3:-$(getconf _NPROCESSORS_ONLN)}

cmake --build "$build" --target test_search
VARNIC_PERFT_FULL="$suites" VARNIC_PERFT_JOBS="$threads" \
  "$build/test_search" --gtest_filter='PerftFull.*'
