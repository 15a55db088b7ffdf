#!/usr/bin/env bash
# The resource script of a Windows build, compiled with MinGW-w64's windres and read
# back: an icon group of three images and a version block with the project's version
# (major.minor.patch.tweak) and product version (major.minor).
set -euo pipefail
script=$1/generated/resources/controls-demo.rc
version=$2
product_version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# windres runs a C preprocessor over the script; the host's serves as well as MinGW's.
x86_64-w64-mingw32-windres --preprocessor=cpp --output-format=res \
    --input="$script" --output="$work/controls-demo.res"

python3 - "$work/controls-demo.res" "$version" "$product_version" <<'PY'
import struct, sys

version, product_version = sys.argv[2], sys.argv[3]
major, minor, patch, tweak = (int(part) for part in version.split("."))
fixed_version = (major << 16 | minor, patch << 16 | tweak)

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16

def name_or_id(data, at):
    """A resource's type or name: an ordinal after 0xFFFF, or a string to its null."""
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0]:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2

def resources(data):
    at = 0
    while at < len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, next_at = name_or_id(data, at + 8)
        name, next_at = name_or_id(data, next_at)
        next_at = (next_at + 3) & ~3
        _, _, language = struct.unpack_from("<IHH", data, next_at)
        body = data[at + header:at + header + size]
        if size:  # The first entry of a .res file is an empty one that marks the format.
            yield kind, name, language, body
        at = (at + header + size + 3) & ~3

found = list(resources(open(sys.argv[1], "rb").read()))
failures = []
def check(condition, what):
    if not condition:
        failures.append(what)

# Each image as its bitmap header says it: width, height, bits per pixel.
icons = {name: struct.unpack_from("<IiiHH", body) for kind, name, _, body in found if kind == RT_ICON}
images = [(width, height // 2, bits) for _, width, height, _, bits in icons.values()]
check(sorted(images) == sorted([(32, 32, 1), (32, 32, 4), (16, 16, 4)]), f"icon images {images}")

groups = [body for kind, _, _, body in found if kind == RT_GROUP_ICON]
check(len(groups) == 1, f"{len(groups)} icon groups")
if groups:
    reserved, kind, count = struct.unpack_from("<HHH", groups[0])
    entries = [struct.unpack_from("<BBBBHHIH", groups[0], 6 + 14 * i) for i in range(count)]
    listed = [(w, h, colours, bits) for w, h, colours, _, _, bits, _, _ in entries]
    check((reserved, kind) == (0, 1), "the group is not an icon group")
    check(listed == [(32, 32, 2, 1), (32, 32, 16, 4), (16, 16, 16, 4)], f"the group lists {listed}")
    check({entry[7] for entry in entries} == set(icons), "the group names other images than there are")

def align(at):
    return (at + 3) & ~3

def wide_string(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2

def version_node(data, at):
    """A node of the version block as (key, value, children): a text value as text,
    any other as bytes."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    key, next_at = wide_string(data, at + 6)
    next_at = align(next_at)
    if is_text:
        value = wide_string(data, next_at)[0] if value_length else ""
        next_at += value_length * 2
    else:
        value = data[next_at:next_at + value_length]
        next_at += value_length
    children, next_at = [], align(next_at)
    while next_at < at + length:
        child, end = version_node(data, next_at)
        children.append(child)
        next_at = align(end)
    return (key, value, children), at + length

versions = [body for kind, _, _, body in found if kind == RT_VERSION]
check(len(versions) == 1, f"{len(versions)} version blocks")
if versions:
    (key, fixed, blocks), _ = version_node(versions[0], 0)
    check(key == "VS_VERSION_INFO", f"the version block is called {key}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    check(signature == 0xFEEF04BD, "no fixed version information")
    check((file_ms, file_ls) == fixed_version, f"fixed file version {file_ms:08x}{file_ls:08x}")
    check((product_ms, product_ls) == fixed_version, f"fixed product version {product_ms:08x}{product_ls:08x}")
    blocks = {key: children for key, _, children in blocks}
    tables = {key: {name: value for name, value, _ in strings} for key, _, strings in blocks.get("StringFileInfo", [])}
    check(list(tables) == ["040904B0"], f"string tables {list(tables)}, not one for U.S. English in Unicode")
    strings = tables.get("040904B0", {})
    for name, value in [("FileVersion", product_version), ("ProductVersion", product_version), ("ProductName", "Controls Demo"),
                        ("InternalName", "controls-demo"), ("OriginalFilename", "controls-demo.exe")]:
        check(strings.get(name) == value, f"{name} is {strings.get(name)!r}, not {value!r}")
    translations = [value for key, value, _ in blocks.get("VarFileInfo", []) if key == "Translation"]
    check([struct.unpack("<HH", value) for value in translations] == [(0x0409, 1200)],
          f"translations {translations}")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
print("passed" if not failures else "failed")
sys.exit(1 if failures else 0)
PY
