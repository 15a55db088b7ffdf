#!/usr/bin/env bash
# Surveys a program's faults on the accessibility bus, for a comparison of programs
# (the program before and after a change, or the same windows in Qt alone,
# build/bench/controls-baseline): runs the bus_fuzz scenario again and again, each
# time leaving out the methods that the program hung on before, until it hangs on none,
# so that every method is tried. Calls with arguments of the wrong number or types are
# left out from the start, as most of them end a program that Qt's bridge answers
# alone. Not a test: `ctest` runs bus_fuzz itself.
#
# Usage: tests/desktop/bus_survey.sh PROGRAM OUTPUT_PREFIX
# Writes OUTPUT_PREFIX.N, each run's report, and OUTPUT_PREFIX.log, the methods left
# out in each run and the one that the program hung on.
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
skip=wrong-arguments
: >"$out.log"
for round in $(seq 1 20); do
    FUZZ_SKIP=$skip timeout 900 "$here/run.py" bus_fuzz "$program" "$(mktemp -d)" >"$out.$round" 2>&1 || true
    hung=$(grep -m1 '^  unanswered: ' "$out.$round" |
        sed -E 's/.*org\.(a11y\.atspi|freedesktop\.DBus)\.[A-Za-z]+\.([A-Za-z]+)\(.*/\2/' || true)
    echo "run $round, leaving out $skip: hung on ${hung:-nothing}" >>"$out.log"
    [[ -n $hung ]] || break
    skip=$skip,$hung
done
