"""A 1.44 MB FAT12 floppy image made and read back byte for byte, so a
DOS run can meet a root directory with a fixed number of entries."""
import struct

SECTOR = 512
ROOTENTRIES = 224
FATSTART, FATSECTORS, ROOTSTART, DATASTART = 1, 9, 19, 33
ENTRY = struct.Struct("<8s3sB10sHHHI")     # name, ext, attributes, -, time, date, cluster, size


def dosname(name):
    base, _, ext = name.partition(".")
    return base.ljust(8).encode("ascii"), ext.ljust(3).encode("ascii")


def setfat(fat, cluster, value):
    """A 12-bit entry: two clusters share three bytes."""
    at = cluster * 3 // 2
    if cluster % 2 == 0:
        fat[at] |= value & 0xFF
        fat[at + 1] |= value >> 8 & 0x0F
    else:
        fat[at] |= value << 4 & 0xF0
        fat[at + 1] |= value >> 4 & 0xFF


def floppy(files, fillers):
    """files (name to bytes, each under one sector) in clusters 2 and up,
    then fillers empty files in the root directory."""
    assert len(files) + fillers <= ROOTENTRIES
    image = bytearray(2880 * SECTOR)
    boot = struct.pack("<3s8sHBHBHHBHHHII", b"\xEB\x3C\x90", b"KORVTEST", SECTOR, 1, FATSTART, 2,
                       ROOTENTRIES, 2880, 0xF0, FATSECTORS, 18, 2, 0, 0)
    image[:len(boot)] = boot
    image[510:512] = b"\x55\xAA"
    fat = bytearray(FATSECTORS * SECTOR)
    setfat(fat, 0, 0xFF0)
    setfat(fat, 1, 0xFFF)
    entries = []
    for cluster, (name, data) in enumerate(files.items(), start=2):
        assert len(data) <= SECTOR
        setfat(fat, cluster, 0xFFF)
        at = (DATASTART + cluster - 2) * SECTOR
        image[at:at + len(data)] = data
        entries.append(ENTRY.pack(*dosname(name), 0x20, bytes(10), 0, 0x5821, cluster, len(data)))
    entries += [ENTRY.pack(*dosname("FILL%04d" % k), 0x20, bytes(10), 0, 0x5821, 0, 0)
                for k in range(fillers)]
    for k, entry in enumerate(entries):
        image[ROOTSTART * SECTOR + 32 * k:ROOTSTART * SECTOR + 32 * (k + 1)] = entry
    for copy in range(2):
        at = (FATSTART + copy * FATSECTORS) * SECTOR
        image[at:at + len(fat)] = fat
    return bytes(image)


def rootfiles(image):
    """The root directory's live files: name to contents (first cluster)."""
    found = {}
    for k in range(ROOTENTRIES):
        at = ROOTSTART * SECTOR + 32 * k
        name, ext, _, _, _, _, cluster, size = ENTRY.unpack(image[at:at + 32])
        if name[0] in (0, 0xE5):
            continue
        full = name.decode("ascii").rstrip() + ("." + ext.decode("ascii").rstrip() if ext.strip() else "")
        start = (DATASTART + cluster - 2) * SECTOR
        found[full] = image[start:start + min(size, SECTOR)] if cluster else b""
    return found
