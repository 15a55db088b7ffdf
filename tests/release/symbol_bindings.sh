#!/usr/bin/env bash
# The program names its libraries in an order of its own, so that the dynamic loader
# finds symbols sooner. That order must not change what any symbol binds to: started
# with every symbol bound at once, the program and a copy of it linked the usual way
# bind each reference of each library to the same library. Where they differ, the
# symbol must be a C++ entity of which every library that uses it carries the same
# copy (a template's instance, an inline function's static, a type's information or
# virtual table, or a guard of one of those), and in each run every reference to it
# must bind to one and the same copy.
# Usage: symbol_bindings.sh PROGRAM CONVENTIONAL
set -uo pipefail
export LC_ALL=C
program=$1
conventional=$2
work=$(mktemp -d)
cleanup() {
    [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Writes "FROM SYMBOL TO" for every binding that the program makes while it starts,
# its own path written as PROGRAM.
bindings() {
    local executable=$1 name=$2
    mkdir "$work/$name"
    env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" HOME="$work" LD_BIND_NOW=1 \
        LD_DEBUG=bindings LD_DEBUG_OUTPUT="$work/$name/log" "$executable" </dev/null \
        >/dev/null 2>&1 &
    pid=$!
    # Started: the platform's plugin, loaded last, has been bound, and the program waits
    # in its event loop (in poll or ppoll, x86-64's system calls 7 and 271) with nothing
    # bound since the last look, twice in a row.
    local size=-1 now call idle=0
    for _ in $(seq 400); do
        sleep 0.05
        grep -qs "binding file .*/platforms/" "$work/$name"/log.* || continue
        now=$(cat "$work/$name"/log.* | wc -c)
        read -r call _ <"/proc/$pid/syscall" || break
        if [[ $now -eq $size && ($call == 7 || $call == 271) ]]; then
            idle=$((idle + 1))
            ((idle == 2)) && break
        else
            idle=0
        fi
        size=$now
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    sed -n "s/^ *[0-9]*:\tbinding file \(.*\) \[[0-9]*\] to \(.*\) \[[0-9]*\]: normal symbol \`\([^']*\)'.*/\1 \3 \2/p" \
        "$work/$name"/log.* | sed "s#^$executable #PROGRAM #; s# $executable\$# PROGRAM#" |
        LC_ALL=C sort -u
}

bindings "$program" program >"$work/program.txt"
bindings "$conventional" conventional >"$work/conventional.txt"

failures=0
for file in program conventional; do
    count=$(wc -l <"$work/$file.txt")
    if ! grep -q "^[^ ]*/platforms/" "$work/$file.txt" || [[ $count -lt 1000 ]]; then
        echo "FAIL: the $file made too few bindings to compare ($count)" >&2
        failures=$((failures + 1))
    fi
done

# The same references, by the same libraries, in both.
if ! diff <(cut -d' ' -f1,2 "$work/program.txt" | sort -u) \
    <(cut -d' ' -f1,2 "$work/conventional.txt" | sort -u) >"$work/references.diff"; then
    echo "FAIL: the two make different references:" >&2
    head -20 "$work/references.diff" >&2
    failures=$((failures + 1))
fi

# Whether SYMBOL names an entity that the C++ rules let several libraries carry as
# identical copies: anything of a template's instance, a function's static (which
# only an inline function may export from two libraries), or a type's information,
# name or virtual table, or a guard variable.
shared_copy() {
    [[ $1 == _ZZ* || $1 == _ZGV* || $1 == _ZTI* || $1 == _ZTS* || $1 == _ZTV* ]] ||
        [[ $1 == _Z* && $(c++filt "$1") == *"<"* ]]
}

# Each reference that binds elsewhere than in the usual link: its symbol must name
# such an entity, and all references to it must bind to one copy in each run.
differences=0
while read -r from symbol to; do
    other=$(awk -v f="$from" -v s="$symbol" '$1 == f && $2 == s { print $3; exit }' \
        "$work/conventional.txt")
    [[ -z $other ]] && continue
    differences=$((differences + 1))
    copies=$(awk -v s="$symbol" '$2 == s { print FILENAME, $3 }' "$work/program.txt" \
        "$work/conventional.txt" | sort -u | wc -l)
    if ! shared_copy "$symbol" || [[ $copies -ne 2 ]]; then
        echo "FAIL: $from binds $symbol to $to, and to $other when linked the usual way" >&2
        failures=$((failures + 1))
    fi
done < <(comm -23 "$work/program.txt" "$work/conventional.txt")

echo "$(wc -l <"$work/program.txt") bindings compared; $differences bound elsewhere than in the usual link"
[[ $failures -eq 0 ]] && echo "passed"
exit $((failures > 0))
