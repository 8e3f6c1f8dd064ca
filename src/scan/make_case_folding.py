#!/usr/bin/env python3
"""Writes case_folding_table.h, the letter case rule of utf8_text.cpp, from
Unicode's CaseFolding.txt (Debian: apt-get install unicode-data).

    src/scan/make_case_folding.py [/usr/share/unicode/CaseFolding.txt] > src/scan/case_folding_table.h

Only the simple folding is kept (statuses C and S): one code point to one, so
that a folded text is a text of as many characters.
"""

import sys

BLOCK_BITS = 7
BLOCK_SIZE = 1 << BLOCK_BITS


def read_folding(path):
    version = None
    folding = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if version is None and line.startswith("# CaseFolding-"):
                version = line[len("# CaseFolding-"):].strip().removesuffix(".txt")
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            code, status, mapping = [field.strip() for field in line.split(";")[:3]]
            if status in ("C", "S"):
                folding[int(code, 16)] = int(mapping, 16)
    if version is None:
        sys.exit(f"{path}: no CaseFolding-VERSION.txt line")
    return version, folding


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/CaseFolding.txt"
    version, folding = read_folding(path)
    block_count = max(folding) // BLOCK_SIZE + 1
    # Block 0 folds nothing; blocks alike are kept once.
    blocks = [(0,) * BLOCK_SIZE]
    block_of = []
    for block in range(block_count):
        first = block * BLOCK_SIZE
        offsets = tuple(folding.get(code, code) - code for code in range(first, first + BLOCK_SIZE))
        if offsets not in blocks:
            blocks.append(offsets)
        block_of.append(blocks.index(offsets))
    if len(blocks) > 256:
        sys.exit("more blocks than an 8-bit number names")

    out = sys.stdout
    out.write(f"// Written by make_case_folding.py from CaseFolding-{version}.txt (Unicode {version},\n")
    out.write("// Debian's unicode-data); run it again rather than editing this file.\n")
    out.write("// Unicode's simple case folding: what each code point adds to become its\n")
    out.write("// folded code point, in blocks of 128 code points, alike blocks kept once.\n")
    out.write("#pragma once\n\n#include <cstdint>\n\nnamespace tavrel::case_folding {\n\n")
    out.write(f"inline constexpr unsigned block_bits = {BLOCK_BITS};\n")
    out.write("// Beyond the last block no code point folds.\n")
    out.write(f"inline constexpr std::uint8_t block_of[{len(block_of)}] = {{\n")
    for start in range(0, len(block_of), 24):
        out.write("    " + ", ".join(str(n) for n in block_of[start:start + 24]) + ",\n")
    out.write("};\n\n")
    out.write(f"inline constexpr std::int32_t offsets[{len(blocks)}][{BLOCK_SIZE}] = {{\n")
    for offsets in blocks:
        out.write("    {\n")
        for start in range(0, BLOCK_SIZE, 16):
            out.write("        " + ", ".join(str(n) for n in offsets[start:start + 16]) + ",\n")
        out.write("    },\n")
    out.write("};\n\n")
    beyond = sorted({chr(folded) for code, folded in folding.items() if code >= 0x80 and folded < 0x80})
    out.write("// The ASCII letters that a character beyond ASCII also folds to.\n")
    out.write(f"inline constexpr char ascii_folded_from_beyond_ascii[] = \"{''.join(beyond)}\";\n")
    out.write("\n} // namespace tavrel::case_folding\n")


if __name__ == "__main__":
    main()
