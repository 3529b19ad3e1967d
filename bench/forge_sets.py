#!/usr/bin/python3
"""Forges ROM sets for the audit benchmark: for the machines of the emulator's
list whose files are small, zips of files of zeros whose last four bytes give
each file its listed CRC-32 (the emulator's check reads only sizes and CRCs,
so it calls them good), in the split, merged or non-merged layout; every 41st
machine loses a file and every 53rd has one with a wrong CRC.
    forge_sets.py LISTXML FOLDER split|merged|nonmerged [MAX_SET_BYTES]"""
import os
import re
import sys
import zipfile
import zlib

TABLE = []
for i in range(256):
    c = i
    for _ in range(8):
        c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
    TABLE.append(c)
BY_TOP = {t >> 24: i for i, t in enumerate(TABLE)}


def forged(size, crc):
    if size < 4:
        return bytes(size)
    reg, steps = crc ^ 0xFFFFFFFF, []
    for _ in range(4):
        i = BY_TOP[reg >> 24]
        steps.append(i)
        reg = ((reg ^ TABLE[i]) << 8) & 0xFFFFFFFF
    state, tail = zlib.crc32(bytes(size - 4)) ^ 0xFFFFFFFF, []
    for i in reversed(steps):
        tail.append((state ^ i) & 0xFF)
        state = (state >> 8) ^ TABLE[i]
    return bytes(size - 4) + bytes(tail)


def main():
    listxml, folder, layout = sys.argv[1:4]
    most = int(sys.argv[4]) if len(sys.argv) > 4 else 256 * 1024
    machines = {}
    text = open(listxml, encoding="utf-8").read()
    for m in re.finditer(r'<machine name="([^"]+)"([^>]*)>(.*?)</machine>', text, re.S):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(2)))
        roms = []
        for r in re.finditer(r'<rom ([^>]*)/>', m.group(3)):
            a = dict(re.findall(r'(\w+)="([^"]*)"', r.group(1)))
            if "crc" in a and a.get("status") != "nodump":
                roms.append((a["name"], int(a["size"]), int(a["crc"], 16), a.get("merge")))
        refs = re.findall(r'<device_ref name="([^"]+)"', m.group(3))
        machines[m.group(1)] = dict(attrs, roms=roms, refs=refs, disks="<disk " in m.group(3))
    del text

    def total(name):
        m = machines[name]
        return sum(r[1] for r in m["roms"]) + sum(sum(r[1] for r in machines[d]["roms"]) for d in set(m["refs"]) if d in machines)

    chosen = set()
    for name, m in machines.items():
        if m.get("isdevice") == "yes" or m["disks"] or total(name) > most:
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
    zips = {}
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
    for target, files in zips.items():
        if not files:
            continue
        with zipfile.ZipFile(os.path.join(folder, target + ".zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
            for rom, (size, crc) in files.items():
                z.writestr(rom, forged(size, crc))
    print(f"{layout}: {len(chosen)} sets chosen, {len(zips)} zips in {folder}")


main()
