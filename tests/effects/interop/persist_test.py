"""The four filters' IPersistStream forms read with python's struct (the
interface id as uuid.bytes_le), and streams written by python loaded and
saved again byte for byte."""
import os
import struct
import uuid

import talun_interop as ti

out = ti.scratch_dir("effects_persist")
ti.run_windows("DISABLED_EffectsDump.SaveStreams", out)

FILTERS = {
    # name: (interface id, record format, the record the Windows side set)
    "Compressor": ("23C9F22B-40EC-11D2-9D36-00C04F8EDC1E", "<6f3i", (0.0, 0.0, -6.0, 25.0, 0.0, 250.0, 0, 1, 0)),
    "Eq": ("8CB69A0D-10E8-11D2-9B89-00104B8D13C2", "<25i",
           (-150,) * 4 + (3,) * 4 + (60,) * 4 + (2,) * 4 + (1,) * 4 + (1,) * 4 + (0,)),
    "Dither": ("260DF3E4-AC77-11D2-9E93-00C04F68BE44", "<3i", (4, 2, 1)),
    "NoiseGate": ("869419E0-501F-11D3-8CDC-00C04F6B8E4C", "<3i", (1, 300, -60)),
}

for name, (iid, fmt, record) in FILTERS.items():
    data = open(os.path.join(out, name + ".stream"), "rb").read()
    size = 20 + struct.calcsize(fmt)
    ti.check(len(data) == size, "%s: %d bytes" % (name, len(data)))
    total, guid = struct.unpack_from("<I16s", data)
    ti.check(total == size, "%s: size field %d" % (name, total))
    ti.check(guid == uuid.UUID(iid).bytes_le, "%s: interface id" % name)
    ti.check(struct.unpack_from(fmt, data, 20) == record, "%s: record %s" % (name, struct.unpack_from(fmt, data, 20)))

# Streams written here: in-range values survive exactly.
WRITE = {
    "Compressor": (0.5, -1.25, -18.0, 3.0, 7.5, 125.0, 1, 1, 0),
    "Eq": (10, -20, 30, -40, 5, 6, 7, 8, 50, 500, 5000, 15000, 1, 2, 2, 3, 2, 1, 1, 3, 1, 0, 1, 0, 2),
    "Dither": (5, 0, 2),
    "NoiseGate": (12, 345, -410),
}
for name, record in WRITE.items():
    iid, fmt, _ = FILTERS[name]
    body = struct.pack(fmt, *record)
    blob = struct.pack("<I16s", 20 + len(body), uuid.UUID(iid).bytes_le) + body
    open(os.path.join(out, name + ".in"), "wb").write(blob)
ti.run_windows("DISABLED_EffectsDump.LoadStreams", out)
for name in WRITE:
    sent = open(os.path.join(out, name + ".in"), "rb").read()
    back = open(os.path.join(out, name + ".out"), "rb").read()
    ti.check(sent == back, "%s: loaded and saved again byte for byte" % name)
ti.finish()
