#!/usr/bin/env bash
# Includes point one way between the layers: descriptions <- shell <- forms <- program,
# and platform implements the shell's interface. Only the platform includes Qt.
set -euo pipefail
cd "$1"
failures=0

# The project's own headers that a layer may include, and whether it may include Qt.
declare -A allowed=(
    [descriptions]="descriptions"
    [shell]="descriptions shell"
    [forms]="descriptions shell forms"
    [program]="descriptions shell forms program"
    [platform]="descriptions shell platform resources"
)
for layer in "${!allowed[@]}"; do
    while IFS=: read -r file line include; do
        target=$(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' <<<"$include")
        if [[ -n $target && " ${allowed[$layer]} " != *" $target "* ]]; then
            echo "FAIL: $file:$line: the $layer layer includes $target/: $include" >&2
            failures=$((failures + 1))
        fi
        if [[ $layer != platform && $include =~ ^#include\ \<Q ]]; then
            echo "FAIL: $file:$line: only the platform includes Qt: $include" >&2
            failures=$((failures + 1))
        fi
    done < <(grep -Hn '^#include' "$layer"/*.h "$layer"/*.cpp 2>/dev/null || true)
done
[[ $failures -eq 0 ]] && echo "passed"
exit $((failures > 0))
