#!/usr/bin/env python3
"""Checks the binary interface of a built ZelkImageUtils library.

  check_exports.py elf [--nm NM] [--readelf READELF] LIBRARY.so
      exactly the seven exported names, GetMinorVersion at the address of
      GetMajorVersion, SONAME libZelkImageUtils.so.1.
  check_exports.py pe [--objdump OBJDUMP] [--machine i386|x86-64] LIBRARY.dll
      a 32-bit x86 (or x86-64) DLL exporting exactly the seven names at
      their fixed ordinals (GetMinorVersion and GetMajorVersion one
      function), importing only system DLLs, and carrying version
      information 1.1.0.
  check_exports.py implib [--readobj READOBJ] [--machine i386|x86-64] LIBRARY.lib
      an MSVC-format (short import) library for ZelkImageUtils.dll whose
      symbols are the ones a caller compiled against the header refers to
      (_Name@bytes on 32-bit x86, Name on x86-64), each importing the plain
      export name.
"""

import argparse
import re
import struct
import subprocess
import sys

EXPORTS = {
    "ResizeRGB24Nearest": 1,
    "ResizeRGB24Linear": 2,
    "ConvertYUV420ToBGR": 3,
    "ConvertYUV420ToRGB": 4,
    "GetMajorVersion": 5,
    "GetMinorVersion": 6,
    "GetBugfixVersion": 7,
}
# Bytes of arguments of each export on 32-bit x86: the stdcall decoration.
ARGUMENT_BYTES = {
    "ResizeRGB24Nearest": 32,
    "ResizeRGB24Linear": 32,
    "ConvertYUV420ToBGR": 24,
    "ConvertYUV420ToRGB": 24,
    "GetMajorVersion": 0,
    "GetMinorVersion": 0,
    "GetBugfixVersion": 0,
}
SONAME = "libZelkImageUtils.so.1"
VERSION = (1, 1, 0, 0)
# DLLs every supported Windows ships; a runtime DLL of the compiler
# (libgcc_s_*, libstdc++-*, libwinpthread-*) must never be needed.
SYSTEM_DLLS = re.compile(r"(kernel32|msvcrt|ntdll|user32|advapi32|ucrtbase|api-ms-win-.*)\.dll",
                         re.IGNORECASE)

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def check_elf(args):
    symbols = {}
    for line in run(args.nm, "-D", "--defined-only", args.library).splitlines():
        fields = line.split()
        if len(fields) == 3:
            address, kind, name = fields
            symbols[name.split("@")[0]] = (int(address, 16), kind)
    check(set(symbols) == set(EXPORTS),
          f"exports exactly the seven names (found: {', '.join(sorted(symbols))})")
    check(all(kind in "TtWi" for _, kind in symbols.values()), "every export is a function")
    if "GetMajorVersion" in symbols and "GetMinorVersion" in symbols:
        check(symbols["GetMajorVersion"][0] == symbols["GetMinorVersion"][0],
              "GetMinorVersion and GetMajorVersion are one function")

    dynamic = run(args.readelf, "-d", args.library)
    sonames = re.findall(r"\(SONAME\)\s+Library soname: \[(.*)\]", dynamic)
    check(sonames == [SONAME], f"SONAME {SONAME} (found: {sonames})")


def parse_pe_exports(text):
    """Returns (ordinal base, {name: ordinal}, {ordinal: rva}) from objdump -p."""
    base_match = re.search(r"^Ordinal Base\s+(\d+)", text, re.MULTILINE)
    base = int(base_match.group(1)) if base_match else None
    addresses = {}
    for index, rva in re.findall(r"^\s*\[\s*(\d+)\] \+base\[\s*\d+\] ([0-9a-f]+) Export RVA",
                                 text, re.MULTILINE):
        addresses[int(index) + base] = int(rva, 16)
    names = {}
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) == 2:
        for line in table[1].splitlines()[1:]:
            entry = re.match(r"^\s*\[\s*(\d+)\] (\S+)$", line)
            if not entry:
                break
            names[entry.group(2)] = int(entry.group(1)) + base
    return base, names, addresses


def fixed_file_version(image):
    """FILEVERSION and PRODUCTVERSION of the VS_FIXEDFILEINFO record."""
    at = image.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None, None
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", image, at)

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return split(file_ms, file_ls), split(product_ms, product_ls)


def version_string(image, key):
    """The value of a StringFileInfo entry, which is UTF-16 and 32-bit aligned."""
    text = image.decode("utf-16-le", errors="replace")
    match = re.search(key + r"\x00+([^\x00]*)\x00", text)
    return match.group(1) if match else None


def check_pe(args):
    text = run(args.objdump, "-p", args.library)
    characteristics = re.search(r"^Characteristics 0x([0-9a-f]+)", text, re.MULTILINE)
    is_dll = characteristics is not None and int(characteristics.group(1), 16) & 0x2000
    if args.machine == "i386":
        check("file format pei-i386" in text and "(PE32)" in text and bool(is_dll),
              "a 32-bit x86 DLL")
    else:
        check("file format pei-x86-64" in text and "(PE32+)" in text and bool(is_dll),
              "an x86-64 DLL")
    base, names, addresses = parse_pe_exports(text)
    check(base == 1, f"ordinal base 1 (found {base})")
    check(names == EXPORTS,
          "exports exactly the seven names at their ordinals (found: " +
          ", ".join(f"{n}@{o}" for n, o in sorted(names.items(), key=lambda e: e[1])) + ")")
    check(sorted(addresses) == sorted(EXPORTS.values()),
          f"seven export addresses, ordinals 1-7 (found {sorted(addresses)})")
    if len(addresses) == 7:
        check(addresses[5] == addresses[6], "GetMinorVersion and GetMajorVersion are one function")
        distinct = {addresses[o] for o in (1, 2, 3, 4, 5, 7)}
        check(len(distinct) == 6, "the other exports are six distinct functions")

    imports = re.findall(r"^\s*DLL Name: (\S+)", text, re.MULTILINE)
    foreign = [dll for dll in imports if not SYSTEM_DLLS.fullmatch(dll)]
    check(imports and not foreign,
          f"imports system DLLs only (imports: {', '.join(imports)}"
          + (f"; not system DLLs: {', '.join(foreign)}" if foreign else "") + ")")

    with open(args.library, "rb") as f:
        image = f.read()
    file_version, product_version = fixed_file_version(image)
    check(file_version == VERSION and product_version == VERSION,
          f"VERSIONINFO file and product version 1.1.0.0 (found {file_version}, "
          f"{product_version})")
    for key in ("FileVersion", "ProductVersion"):
        value = version_string(image, key)
        check(value == "1.1.0", f'VERSIONINFO "{key}" is "1.1.0" (found {value!r})')


def caller_symbol(name, machine):
    """The symbol a caller compiled against the header refers to."""
    return f"_{name}@{ARGUMENT_BYTES[name]}" if machine == "i386" else name


def check_implib(args):
    text = run(args.readobj, args.library)
    members = []  # (dll, name type, symbols)
    for block in re.split(r"\n(?=File: )", text):
        # "File: LIB(MEMBER)" for objects, "File: MEMBER" for short imports.
        dll = re.search(r"^File: (?:.*\()?([^()\n]*)\)?$", block, re.MULTILINE)
        kind = re.search(r"^Name type: (\S+)", block, re.MULTILINE)
        symbols = re.findall(r"^Symbol: (\S+)", block, re.MULTILINE)
        if kind:
            members.append((dll.group(1) if dll else None, kind.group(1), symbols))
    fmt = "COFF-i386" if args.machine == "i386" else "COFF-x86-64"
    check(f"Format: {fmt}" in text, f"import descriptors of format {fmt}")
    check(len(members) == len(EXPORTS) and "Format: COFF-import-file" in text,
          f"one short import member per export (found {len(members)})")
    check(all(dll == "ZelkImageUtils.dll" for dll, _, _ in members),
          "every member imports from ZelkImageUtils.dll")
    found = {}
    for _, kind, symbols in members:
        for symbol in symbols:
            if not symbol.startswith("__imp_"):
                found[symbol] = kind
    # Decorated symbols need the "undecorate" name type to import the plain
    # export; plain x86-64 symbols are imported as they stand.
    wanted_kind = "undecorate" if args.machine == "i386" else "name"
    expected = {caller_symbol(name, args.machine): wanted_kind for name in EXPORTS}
    check(found == expected,
          f"symbols {', '.join(sorted(expected))} importing the plain names (found: " +
          ", ".join(f"{s} [{k}]" for s, k in sorted(found.items())) + ")")
    for symbol in expected:
        check(any("__imp_" + symbol in symbols for _, _, symbols in members),
              f"import address symbol __imp_{symbol}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    kinds = parser.add_subparsers(dest="kind", required=True)
    elf = kinds.add_parser("elf")
    elf.add_argument("--nm", default="nm")
    elf.add_argument("--readelf", default="readelf")
    elf.add_argument("library")
    pe = kinds.add_parser("pe")
    pe.add_argument("--objdump", default="objdump")
    pe.add_argument("--machine", choices=("i386", "x86-64"), default="i386")
    pe.add_argument("library")
    implib = kinds.add_parser("implib")
    implib.add_argument("--readobj", default="llvm-readobj")
    implib.add_argument("--machine", choices=("i386", "x86-64"), default="i386")
    implib.add_argument("library")
    args = parser.parse_args()
    print(f"{args.library}:")
    {"elf": check_elf, "pe": check_pe, "implib": check_implib}[args.kind](args)
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
