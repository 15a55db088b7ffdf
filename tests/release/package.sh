#!/usr/bin/env bash
# The Debian package: the project's version, dependencies computed from the program's
# libraries plus those it loads at run time, Qt's Wayland plugin recommended, the
# installed tree, and no lintian error or warning.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
package=$(ls "$work"/controls-demo_*.deb)
[[ $(basename "$package") == "controls-demo_${version}_amd64.deb" ]] || fail "package file $(basename "$package")"
[[ $(dpkg-deb -f "$package" Package) == controls-demo ]] || fail "package name"
[[ $(dpkg-deb -f "$package" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$package" Version)"
depends=$(dpkg-deb -f "$package" Depends)
# Each library that the program links comes from a package that Depends names with a
# lowest version; the packages are found by the files that provide the libraries, as
# their names differ between releases (libqt6core6 became libqt6core6t64).
program=$build/controls-demo
# The package that installed a file. With /lib merged into /usr, a release may have
# registered the file under either name.
providerOf() {
    local candidate
    for candidate in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr${1#/usr}"; do
        dpkg-query -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return
    done
    return 0
}
libraries=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libstdc++.so.6 libc.so.6; do
    grep -qx "$library" <<<"$libraries" || fail "the program does not link $library"
done
for library in $libraries; do
    path=$(ldd "$program" | awk -v lib="$library" '$1 == lib { print $3 }')
    [[ -n $path ]] || { fail "$library is not found on this system"; continue; }
    provider=$(providerOf "$path")
    [[ -n $provider ]] || { fail "no installed package provides $path"; continue; }
    [[ $depends == *"$provider (>="* ]] || fail "Depends lacks $provider, which provides $library: $depends"
done
for needed in qt6-qpa-plugins fonts-dejavu-core; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed, which the program loads at run time: $depends"
done
[[ $(dpkg-deb -f "$package" Recommends) == *qt6-wayland* ]] ||
    fail "Recommends lacks qt6-wayland, which runs the program natively on Wayland"
contents=$(dpkg-deb -c "$package")
[[ $contents == *' ./usr/bin/controls-demo'* ]] || fail "the package holds no usr/bin/controls-demo"

# Lintian 2.121 and later report any warning of the AppStream validator under one tag
# of their own. It is accepted only while the validator's one warning is the one that
# the install test accepts, for its reason there: url-homepage-missing.
dpkg-deb -x "$package" "$work/tree"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.example.ControlsDemo.metainfo.xml" \
    >"$work/appstream" 2>&1 || true
accepted='^W: controls-demo: appstream-metadata-validation-failed '
if [[ $(sed -n 's/^\([EW]\): [^ ]* \([^ ]*\).*/\1 \2/p' "$work/appstream") != "W url-homepage-missing" ]]; then
    accepted='^$'
fi
lintian --tag-display-limit 0 "$package" >"$work/lintian" 2>&1 || true
if grep '^[EW]:' "$work/lintian" | grep -qv "$accepted"; then
    grep '^[EW]:' "$work/lintian" >&2
    fail "lintian reports errors or warnings"
fi
[[ $failures -eq 0 ]] && echo "passed"
exit $((failures > 0))
