#!/usr/bin/env bash
# Includes point one way between the layers: descriptions <- shell <- forms <- program,
# and platform implements the shell's interface. Only the platform includes Qt. The
# platform is in parts, each a folder of its own, that include only the parts below
# them: support <- keyboard, textbox, startup, x11 <- bus <- windows; only the windows
# part includes the shell. Every folder is looked at with all the folders inside it.
set -euo pipefail
cd "$1"
failures=0

# The project's own folders that each folder's files may include (a folder of the
# platform by its part, platform/NAME), and whether it may include Qt.
declare -A allowed=(
    [descriptions]="descriptions"
    [shell]="descriptions shell"
    [forms]="descriptions shell forms"
    [program]="descriptions shell forms program"
    [platform/support]="platform/support"
    [platform/keyboard]="platform/support platform/keyboard"
    [platform/textbox]="platform/support platform/textbox"
    [platform/startup]="platform/support platform/startup resources"
    [platform/x11]="platform/support platform/x11"
    [platform/bus]="platform/support platform/textbox platform/bus"
    [platform/windows]="descriptions shell resources platform/support platform/keyboard platform/textbox
                        platform/startup platform/x11 platform/bus platform/windows"
)

# Every source file of the layers stands in a folder that has a rule.
while IFS= read -r file; do
    folder=$(dirname "$file")
    [[ $folder == platform/* ]] && folder=platform/$(cut -d/ -f2 <<<"$folder")
    if [[ -z ${allowed[$folder]:-} ]]; then
        echo "FAIL: $file: its folder $folder has no rule of what it may include" >&2
        failures=$((failures + 1))
    fi
done < <(find descriptions shell forms program platform -name '*.h' -o -name '*.cpp' | sort)

for layer in "${!allowed[@]}"; do
    while IFS=: read -r file line include; do
        target=$(sed -n 's/^#include "\([a-z0-9]*\)\/.*/\1/p' <<<"$include")
        [[ $target == platform ]] && target=platform/$(sed -n 's/^#include "platform\/\([a-z0-9]*\)\/.*/\1/p' <<<"$include")
        if [[ -n $target && " $(tr -s ' \n' ' ' <<<"${allowed[$layer]}") " != *" $target "* ]]; then
            echo "FAIL: $file:$line: the $layer layer includes $target/: $include" >&2
            failures=$((failures + 1))
        fi
        if [[ $layer != platform/* && $include =~ ^#include\ \<Q ]]; then
            echo "FAIL: $file:$line: only the platform includes Qt: $include" >&2
            failures=$((failures + 1))
        fi
    done < <(find "$layer" \( -name '*.h' -o -name '*.cpp' \) -exec grep -Hn '^#include' {} + 2>/dev/null || true)
done
[[ $failures -eq 0 ]] && echo "passed"
exit $((failures > 0))
