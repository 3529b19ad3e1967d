#!/usr/bin/python3
"""Forges ROM sets for the audit benchmark: for the machines of the emulator's
list whose files are small (or, with --full, for every machine), zips whose
files are zeros but for their last four bytes, which give each file its
listed CRC-32 (the emulator's check reads only sizes and CRCs, so it calls
them good), in the split, merged or non-merged layout; every 41st machine
loses a file and every 53rd has one with a wrong CRC. With --full, each disk
is a CHD header with its listed SHA-1 (and the one-hunk map behind it).
The zips are written here, not by zipfile: zeros are deflated once a MiB
and the same blocks repeated, so the full list's 170 GB of files take
minutes and a few hundred MB.
    forge_sets.py [--full] LISTXML FOLDER split|merged|nonmerged [MAX_SET_BYTES]"""
import os
import re
import struct
import sys
import zlib

TABLE = []
for i in range(256):
    c = i
    for _ in range(8):
        c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
    TABLE.append(c)
BY_TOP = {t >> 24: i for i, t in enumerate(TABLE)}


MIB = 1 << 20
ZEROS = bytes(MIB)
KIB = 1 << 10


def _blocks(n):
    """n zeros as whole deflate blocks, ending on a byte: repeatable."""
    squeeze = zlib.compressobj(1, zlib.DEFLATED, -15)
    return squeeze.compress(bytes(n)) + squeeze.flush(zlib.Z_FULL_FLUSH)


ZEROS_DEFLATED, KIB_DEFLATED = _blocks(MIB), _blocks(KIB)
_zero_crcs = {}


def zeros_crc(n):
    """zlib.crc32 of n zeros, without n bytes in hand."""
    if n not in _zero_crcs:
        crc = 0
        for _ in range(n // MIB):
            crc = zlib.crc32(ZEROS, crc)
        _zero_crcs[n] = zlib.crc32(bytes(n % MIB), crc)
    return _zero_crcs[n]


def forged_tail(size, crc):
    """The last four bytes that give size - 4 zeros and them this CRC."""
    reg, steps = crc ^ 0xFFFFFFFF, []
    for _ in range(4):
        i = BY_TOP[reg >> 24]
        steps.append(i)
        reg = ((reg ^ TABLE[i]) << 8) & 0xFFFFFFFF
    state, tail = zeros_crc(size - 4) ^ 0xFFFFFFFF, []
    for i in reversed(steps):
        tail.append((state ^ i) & 0xFF)
        state = (state >> 8) ^ TABLE[i]
    return bytes(tail)


def deflated(size, crc):
    """(CRC, deflate stream) of the forged file of this size and CRC."""
    if size < 4:
        data = bytes(size)
        return zlib.crc32(data), _finish(data)
    zeros = size - 4
    tail = bytes(zeros % KIB) + forged_tail(size, crc)
    return crc, ZEROS_DEFLATED * (zeros // MIB) + KIB_DEFLATED * (zeros % MIB // KIB) + _finish(tail)


def _finish(data):
    squeeze = zlib.compressobj(1, zlib.DEFLATED, -15)
    return squeeze.compress(data) + squeeze.flush()


def write_zip(path, files):
    """files: name -> (size, crc). Deflated members, no data descriptors."""
    central, at = [], 0
    with open(path, "wb") as out:
        for name, (size, crc) in files.items():
            crc, stream = deflated(size, crc)
            raw = name.encode("utf-8")
            head = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x800, 8, 0, 0x21, crc, len(stream), size, len(raw), 0)
            central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x800, 8, 0, 0x21, crc,
                                       len(stream), size, len(raw), 0, 0, 0, 0, 0, at) + raw)
            out.write(head + raw)
            out.write(stream)
            at += len(head) + len(raw) + len(stream)
        directory = b"".join(central)
        out.write(directory)
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(central), len(central), len(directory), at, 0))


def write_chd(path, sha1):
    """A version 5 CHD, uncompressed: one hunk, its map entry, this SHA-1."""
    header = bytearray(128)
    header[0:8] = b"MComprHD"
    struct.pack_into(">IIQQQII", header, 8, 124, 5, 0, 0, 0, 0, 0)
    struct.pack_into(">QQQII", header, 32, 4096, 124, 0, 4096, 512)
    header[84:104] = bytes.fromhex(sha1)
    with open(path, "wb") as out:
        out.write(header)


def main():
    args = sys.argv[1:]
    full = "--full" in args
    if full:
        args.remove("--full")
    listxml, folder, layout = args[0:3]
    most = int(args[3]) if len(args) > 3 else 256 * 1024
    machines = {}
    text = open(listxml, encoding="utf-8").read()
    for m in re.finditer(r'<machine name="([^"]+)"([^>]*)>(.*?)</machine>', text, re.S):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(2)))
        roms, disks = [], []
        for r in re.finditer(r'<(rom|disk) ([^>]*)/>', m.group(3)):
            a = dict(re.findall(r'(\w+)="([^"]*)"', r.group(2)))
            if r.group(1) == "disk":
                if "sha1" in a and a.get("status") != "nodump":
                    disks.append((a["name"], a["sha1"], a.get("merge")))
            elif "crc" in a and a.get("status") != "nodump":
                roms.append((a["name"], int(a["size"]), int(a["crc"], 16), a.get("merge")))
        refs = re.findall(r'<device_ref name="([^"]+)"', m.group(3))
        machines[m.group(1)] = dict(attrs, roms=roms, refs=refs, disks=disks)
    del text

    def total(name):
        m = machines[name]
        return sum(r[1] for r in m["roms"]) + sum(sum(r[1] for r in machines[d]["roms"]) for d in set(m["refs"]) if d in machines)

    chosen = set(machines) if full else set()
    for name, m in machines.items():
        if full or m.get("isdevice") == "yes" or m["disks"] or total(name) > most:
            continue
        chain, ok = [name], True
        while machines[chain[-1]].get("romof"):
            up = machines[chain[-1]]["romof"]
            if up not in machines or up in chain or total(up) > most or machines[up]["disks"]:
                ok = False
                break
            chain.append(up)
        if ok:
            chosen.update(chain)
            chosen.update(d for d in m["refs"] if d in machines and machines[d]["roms"])
    os.makedirs(folder, exist_ok=True)
    zips, chds = {}, {}
    for n, name in enumerate(sorted(chosen)):
        m = machines[name]
        target = name
        if layout == "merged" and m.get("cloneof") in chosen:
            target = m["cloneof"]
        files = zips.setdefault(target, {})
        for k, (rom, size, crc, merge) in enumerate(m["roms"]):
            if merge and layout != "nonmerged":
                continue
            if n % 41 == 7 and k == 0:
                continue  # a file gone
            if n % 53 == 11 and k == 0:
                crc ^= 1  # a wrong file
            files.setdefault(rom, (size, crc))
        for disk, sha1, merge in m["disks"]:
            if not (merge and layout != "nonmerged"):
                chds.setdefault(os.path.join(folder, target, disk + ".chd"), sha1)
    for target, files in zips.items():
        if files:
            write_zip(os.path.join(folder, target + ".zip"), files)
    for path, sha1 in chds.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_chd(path, sha1)
    print(f"{layout}: {len(chosen)} sets chosen, {len(zips)} zips and {len(chds)} disks in {folder}")


main()
