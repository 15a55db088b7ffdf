#!/usr/bin/env bash
# Includes point one way between the layers: descriptions <- shell <- forms <- program,
# and each forms platform implements the shell's interface. There are two platforms,
# each in parts, a folder each, that include only the parts below them:
# - Qt (platform/qt): support <- keyboard, textbox, startup, x11, appearance <- bus <- formwindows,
#   and text <- textbox; text includes QtCore alone;
# - Win32 (platform/win32): support <- keyboard, textbox <- formwindows;
# and below both text boxes, the whole characters that they share
# (platform/characters), in standard C++ alone. Only a platform's formwindows part
# includes the shell. Only the Qt platform includes
# Qt, and only the Win32 platform includes the Windows headers. Every folder is looked
# at with all the folders inside it.
set -euo pipefail
cd "$1"
failures=0

# The project's own folders that each folder's files may include (a folder of a
# platform by its part, platform/PLATFORM/PART).
declare -A allowed=(
    [descriptions]="descriptions"
    [shell]="descriptions shell"
    [forms]="descriptions shell forms"
    [program]="descriptions shell forms program"
    [platform/qt/support]="platform/qt/support"
    [platform/qt/keyboard]="platform/qt/support platform/qt/keyboard"
    [platform/qt/text]="platform/qt/text"
    [platform/characters]="platform/characters"
    [platform/qt/textbox]="platform/qt/support platform/qt/text platform/characters platform/qt/textbox"
    [platform/qt/startup]="platform/qt/support platform/qt/startup resources"
    [platform/qt/x11]="platform/qt/support platform/qt/x11"
    [platform/qt/appearance]="platform/qt/support platform/qt/appearance"
    [platform/qt/bus]="platform/qt/support platform/qt/text platform/qt/textbox platform/qt/bus"
    [platform/qt/formwindows]="descriptions shell resources platform/qt/support platform/qt/keyboard
                               platform/qt/text platform/qt/textbox platform/qt/startup platform/qt/x11 platform/qt/bus
                               platform/qt/appearance platform/qt/formwindows"
    [platform/win32/support]="platform/win32/support"
    [platform/win32/keyboard]="platform/win32/support platform/win32/keyboard"
    [platform/win32/textbox]="platform/win32/support platform/characters platform/win32/textbox"
    [platform/win32/formwindows]="descriptions shell resources platform/win32/support platform/win32/keyboard
                                  platform/win32/textbox platform/win32/formwindows"
)

# The folder whose rule holds for a file or an include: a platform's part, or a layer.
ruleFolder() {
    if [[ $1 == platform/* ]]; then cut -d/ -f1-3 <<<"$1"; else cut -d/ -f1 <<<"$1"; fi
}

# The headers of Windows' own API, which only the Win32 platform includes.
windowsHeader='^#include <(windows|winuser|wingdi|commctrl|commdlg|shellapi|shlobj|oleacc|ole2|objbase|imm|uxtheme|dwmapi|shellscalingapi|winbase|windef|winnls)\.h>'

# Every source file of the layers stands in a folder that has a rule.
while IFS= read -r file; do
    folder=$(ruleFolder "$(dirname "$file")")
    if [[ -z ${allowed[$folder]:-} ]]; then
        echo "FAIL: $file: its folder $folder has no rule of what it may include" >&2
        failures=$((failures + 1))
    fi
done < <(find descriptions shell forms program platform -name '*.h' -o -name '*.cpp' | sort)

for layer in "${!allowed[@]}"; do
    while IFS=: read -r file line include; do
        path=$(sed -n 's/^#include "\([^"]*\)\/[^/"]*".*/\1/p' <<<"$include")
        target=""
        [[ -n $path ]] && target=$(ruleFolder "$path")
        if [[ -n $target && " $(tr -s ' \n' ' ' <<<"${allowed[$layer]}") " != *" $target "* ]]; then
            echo "FAIL: $file:$line: the $layer layer includes $target/: $include" >&2
            failures=$((failures + 1))
        fi
        if [[ $layer != platform/qt/* && $include =~ ^#include\ \<Q ]]; then
            echo "FAIL: $file:$line: only the Qt platform includes Qt: $include" >&2
            failures=$((failures + 1))
        fi
        if [[ $layer != platform/win32/* ]] && grep -qiE "$windowsHeader" <<<"$include"; then
            echo "FAIL: $file:$line: only the Win32 platform includes the Windows headers: $include" >&2
            failures=$((failures + 1))
        fi
    done < <(find "$layer" \( -name '*.h' -o -name '*.cpp' \) -exec grep -Hn '^#include' {} + 2>/dev/null || true)
done

# The text part stands on QtCore alone: each Qt header that it includes is one of QtCore's.
qtCore=$(find /usr/include -path '*/qt6/QtCore' -type d -print -quit)
if [[ -z $qtCore ]]; then
    echo "FAIL: no QtCore headers under /usr/include to check platform/qt/text against" >&2
    failures=$((failures + 1))
fi
while IFS=: read -r file line include; do
    header=$(sed -n 's/^#include <\(Q[^>]*\)>.*/\1/p' <<<"$include")
    if [[ -n $header && -n $qtCore && ! -e $qtCore/$header ]]; then
        echo "FAIL: $file:$line: the text part includes Qt beyond QtCore: $include" >&2
        failures=$((failures + 1))
    fi
done < <(find platform/qt/text \( -name '*.h' -o -name '*.cpp' \) -exec grep -Hn '^#include' {} + 2>/dev/null || true)
[[ $failures -eq 0 ]] && echo "passed"
exit $((failures > 0))
