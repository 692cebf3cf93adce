#!/usr/bin/env python3
"""Fuzzes the OFD reading path with mutated real packages, for a bounded time.

Each mutant (a part of a seed package changed, the package zipped again, or the zip's own bytes
changed) is opened by the hostile-package test program in its --open mode, best built with
AddressSanitizer. A mutant that crashes it, makes it report a memory error, runs over ten seconds
or peaks over 1 GB is kept in fixtures/hostile/, where tst_ofdhostile opens it on every run.

  fuzz-reading.py RUNNER SECONDS SEED.ofd...
"""
import hashlib
import io
import os
import random
import re
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEPT = os.path.join(HERE, "fixtures", "hostile")
NUMBERS = [b"-1", b"0", b"1e308", b"-1e308", b"2147483648", b"99999999", b"NaN", b"0.0000001", b""]


def mutate_xml(data, rng):
    choice = rng.randrange(6)
    if choice == 0 and data:  # a number changed
        spots = [m for m in re.finditer(rb"-?[0-9]+(\.[0-9]+)?", data)]
        if spots:
            m = rng.choice(spots)
            return data[:m.start()] + rng.choice(NUMBERS) + data[m.end():]
    if choice == 1 and data:  # a stretch repeated
        a = rng.randrange(len(data))
        b = min(len(data), a + rng.randrange(1, 200))
        return data[:b] + data[a:b] * rng.randrange(2, 50) + data[b:]
    if choice == 2 and data:  # a stretch dropped
        a = rng.randrange(len(data))
        return data[:a] + data[a + rng.randrange(1, 100):]
    if choice == 3:  # an element wrapped deeply
        tags = [m.start() for m in re.finditer(rb"<[A-Za-z]", data)]
        if tags:
            at = rng.choice(tags)
            depth = rng.randrange(100, 20000)
            return data[:at] + b"<x>" * depth + data[at:] + b"</x>" * depth
    if choice == 4:  # a location changed
        spots = [m for m in re.finditer(rb"(BaseLoc=\"|<[a-z:]*(DocRoot|MediaFile|PublicRes|DocumentRes|Signatures|SignedValue)>)([^\"<]*)", data)]
        if spots:
            m = rng.choice(spots)
            target = rng.choice([b"/", b"../../etc/passwd", b"/Doc_0/Document.xml", b"Doc_0", b"", b"a" * 300, b"Res"])
            return data[:m.start(3)] + target + data[m.end(3):]
    return flip(data, rng)


def flip(data, rng):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 8)):
        if data:
            data[rng.randrange(len(data))] = rng.randrange(256)
    return bytes(data)


def mutant(seed, rng):
    with zipfile.ZipFile(io.BytesIO(seed)) as package:
        parts = [(info.filename, package.read(info)) for info in package.infolist()]
    if rng.random() < 0.15:
        return flip(seed, rng)
    for _ in range(rng.randrange(1, 4)):
        index = rng.randrange(len(parts))
        name, data = parts[index]
        data = mutate_xml(data, rng) if name.endswith(".xml") else flip(data, rng)
        parts[index] = (name, data)
    if rng.random() < 0.1 and parts:
        parts.append(rng.choice(parts))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as package:
        for name, data in parts:
            package.writestr(name, data)
    return out.getvalue()


def fails(runner, path, runtime):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
               ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
    try:
        run = subprocess.run([runner, "--open", path], capture_output=True, timeout=10, env=env)
    except subprocess.TimeoutExpired:
        return "over ten seconds"
    if b"AddressSanitizer" in run.stderr or b"runtime error" in run.stderr:
        return "memory error"
    if run.returncode != 0:
        return "exit %d" % run.returncode
    peak = re.search(rb"peak (\d+)", run.stdout)
    if not peak or int(peak.group(1)) > 1 << 20:
        return "over 1 GB"
    return None


def main():
    runner, seconds, seeds = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    rng = random.Random(int(os.environ.get("FUZZ_SEED", "1")))
    seeds = [open(s, "rb").read() for s in seeds]
    os.makedirs(KEPT, exist_ok=True)
    end = time.time() + seconds
    tried = kept = 0
    with tempfile.TemporaryDirectory() as work:
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        path = os.path.join(work, "mutant.ofd")
        while time.time() < end:
            data = mutant(rng.choice(seeds), rng)
            with open(path, "wb") as f:
                f.write(data)
            tried += 1
            reason = fails(runner, path, runtime)
            if reason:
                name = "%s-%s.ofd" % (reason.split()[0], hashlib.sha1(data).hexdigest()[:12])
                with open(os.path.join(KEPT, name), "wb") as f:
                    f.write(data)
                kept += 1
                print("kept", name, reason, flush=True)
    print("%d mutants in %.0f s, %d kept" % (tried, seconds, kept))


if __name__ == "__main__":
    main()
