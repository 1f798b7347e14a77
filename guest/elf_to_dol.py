#!/usr/bin/env python3
"""Turns a big-endian 32-bit PowerPC ELF executable into a DOL program file.

Loadable sections that hold code become text sections, the other loaded ones data sections, and the
no-bits ones the BSS range. A DOL has room for 7 text and 11 data sections.
"""
import struct
import sys

SHF_ALLOC, SHF_EXECINSTR = 0x2, 0x4
SHT_PROGBITS, SHT_NOBITS = 1, 8
MAX_TEXT, MAX_DATA = 7, 11


def sections(elf):
    if elf[:4] != b"\x7fELF" or elf[4] != 1 or elf[5] != 2:
        sys.exit("elf_to_dol: the input is not a 32-bit big-endian ELF file.")
    (shoff,) = struct.unpack_from(">I", elf, 0x20)
    shentsize, shnum = struct.unpack_from(">HH", elf, 0x2E)
    for i in range(shnum):
        _, kind, flags, addr, offset, size = struct.unpack_from(">IIIIII", elf, shoff + i * shentsize)
        if flags & SHF_ALLOC and size:
            yield kind, flags, addr, offset, size


def main(source, target):
    elf = open(source, "rb").read()
    (entry,) = struct.unpack_from(">I", elf, 0x18)
    text, data, bss = [], [], []
    for kind, flags, addr, offset, size in sections(elf):
        if kind == SHT_NOBITS:
            bss.append((addr, size))
        elif kind == SHT_PROGBITS:
            (text if flags & SHF_EXECINSTR else data).append((addr, elf[offset:offset + size]))
    if len(text) > MAX_TEXT or len(data) > MAX_DATA:
        sys.exit(f"elf_to_dol: {len(text)} code and {len(data)} data sections do not fit a DOL.")

    body, offsets = bytearray(), []
    for _, payload in text + data:
        offsets.append(0x100 + len(body))
        body += payload + bytes(-len(payload) % 32)
    header = bytearray(0x100)
    for i, (addr, payload) in enumerate(text):
        struct.pack_into(">I", header, 0x00 + 4 * i, offsets[i])
        struct.pack_into(">I", header, 0x48 + 4 * i, addr)
        struct.pack_into(">I", header, 0x90 + 4 * i, len(payload))
    for i, (addr, payload) in enumerate(data):
        struct.pack_into(">I", header, 0x1C + 4 * i, offsets[len(text) + i])
        struct.pack_into(">I", header, 0x64 + 4 * i, addr)
        struct.pack_into(">I", header, 0xAC + 4 * i, len(payload))
    if bss:
        start = min(a for a, _ in bss)
        end = max(a + s for a, s in bss)
        struct.pack_into(">II", header, 0xD8, start, end - start)
    struct.pack_into(">I", header, 0xE0, entry)
    with open(target, "wb") as out:
        out.write(header + body)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: elf_to_dol.py PROGRAM.elf PROGRAM.dol")
    main(sys.argv[1], sys.argv[2])
