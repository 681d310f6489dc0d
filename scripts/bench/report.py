#!/usr/bin/env python3
"""Runs the benchmark's commands under hyperfine and prints one table.

Start-up rows compare CPU time (user + system, hyperfine's means) with an
empty static program; file rows compare the median wall time of one whole
process with the goal and with a peer tool; -set rows compare with 1.5 x
the -get time plus the cost of writing and syncing the same file; memory
rows compare peak resident memory above the empty program's with 4 x the
file's size.

A second table reads the same content with its keys ascending, shuffled and
descending: the shuffled and descending medians should stay within 1.5 x of
the ascending one.

A third, when genfiles.py wrote the files for it, reads one table of keys
chosen to collide in the index of the table's tail and one of as many
ordinary keys: the colliding keys' median should stay within 1.5 x of the
ordinary keys' one. A fourth does the same with names a reader keeps in a
map of its own, chosen to share one bucket of a standard unordered map. A
fifth with keys chained against a secret anyone can compute, to move such a
map or a table's index from one hash to the next, group by group."""
import argparse
import json
import os
import subprocess
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int, default=30)
parser.add_argument("--work", required=True)
parser.add_argument("--sablefix", required=True)
parser.add_argument("--tidewire", required=True)
args = parser.parse_args()

W = args.work
S = os.path.abspath(args.sablefix)
T = os.path.abspath(args.tidewire)
EMPTY = os.path.join(W, "empty")
PY = "/usr/bin/python3"

with open(os.path.join(W, "peer_toml.py"), "w") as f:
    f.write("import sys, tomllib\nprint(tomllib.load(open(sys.argv[1], 'rb'))['server']['port'])\n")
with open(os.path.join(W, "peer_yaml.py"), "w") as f:
    f.write("import sys, yaml\nprint(yaml.load(open(sys.argv[1]), Loader=yaml.CSafeLoader)['server']['port'])\n")


def hyperfine(cmd, prepare=None, runs=None, warmup=3):
    """Median wall ms and mean CPU ms of cmd (a list) over the runs."""
    out = os.path.join(W, "hf.json")
    hf = ["hyperfine", "-N", "--style", "none", "--warmup", str(warmup), "--runs", str(runs or args.runs),
          "--export-json", out]
    if prepare:
        hf += ["--prepare", prepare]
    hf.append(" ".join(cmd))
    subprocess.run(hf, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        r = json.load(f)["results"][0]
    return r["median"] * 1000, (r["user"] + r["system"]) * 1000


def peak_kib(cmd):
    """Peak resident memory of cmd in KiB (median of three runs)."""
    peaks = []
    for _ in range(3):
        out = subprocess.run([os.path.join(W, "peak")] + cmd, capture_output=True, text=True, check=True)
        peaks.append(int(out.stdout.split()[-1]))
    return sorted(peaks)[1]


def check(cmd, want):
    got = subprocess.run(cmd, capture_output=True, text=True).stdout
    if want not in got:
        sys.exit(f"unexpected output of {' '.join(cmd)}: {got!r}")


rows = []


def row(work, ours, floor_name, floor, ratio, goal, ok):
    rows.append((work, ours, floor_name, floor, ratio, goal, "yes" if ok else "NO"))


# Start-up.
_, empty_cpu = hyperfine([EMPTY], runs=max(args.runs, 200))
for name, prog in (("sablefix -version", S), ("tidewire -version", T)):
    _, cpu = hyperfine([prog, "-version"], runs=max(args.runs, 200))
    r = cpu / empty_cpu
    row(name + " (CPU)", f"{cpu:.2f} ms", "empty static program", f"{empty_cpu:.2f} ms", f"{r:.2f}x",
        "<= 2x", r <= 2.0)

formats = [
    # type, file, key, goal ms, peer name, peer command
    ("json", "big.json", "server.port", 10, "jq", ["jq", "-r", ".server.port"]),
    ("ini", "big.ini", "server.port", 10, "crudini", ["crudini", "--get", None, "server", "port"]),
    ("env", "big.env", "server_port", 10, None, None),
    ("toml", "big.toml", "server.port", 20, "python3 tomllib", [PY, os.path.join(W, "peer_toml.py")]),
    ("yaml", "big.yaml", "server.port", 20, "python3 PyYAML (C)", [PY, os.path.join(W, "peer_yaml.py")]),
]

empty_peak = peak_kib([EMPTY])
version_peak = peak_kib([S, "-version"])
for typ, name, key, goal, peer_name, peer in formats:
    path = os.path.join(W, name)
    size_kib = os.path.getsize(path) / 1024
    get = [S, "-type", typ, "-in", path, "-get", key]
    check(get, "8080")
    get_ms, _ = hyperfine(get)
    if peer:
        peer_cmd = [path if a is None else a for a in peer]
        if None not in peer:
            peer_cmd.append(path)
        check(peer_cmd, "8080")
        peer_ms, _ = hyperfine(peer_cmd, runs=min(args.runs, 10))
        row(f"-get {typ} ({size_kib:.0f} KiB)", f"{get_ms:.1f} ms", peer_name, f"{peer_ms:.1f} ms",
            f"{get_ms / peer_ms:.2f}x", f"<= {goal} ms", get_ms <= goal)
    else:
        row(f"-get {typ} ({size_kib:.0f} KiB)", f"{get_ms:.1f} ms", "-", "-", "-", f"<= {goal} ms",
            get_ms <= goal)

    # -set on a fresh copy each run; the floor is writing and syncing the file.
    copy = os.path.join(W, "set-" + name)
    set_cmd = [S, "-type", typ, "-in", copy, "-set", key, "-value", "9090", "-vtype", "int"]
    set_ms, _ = hyperfine(set_cmd, prepare=f"cp {path} {copy}")
    sync_ms, _ = hyperfine(["dd", f"if={path}", f"of={os.path.join(W, 'sync-out')}", "conv=fsync",
                            "status=none"])
    budget = 1.5 * get_ms + sync_ms
    row(f"-set {typ}", f"{set_ms:.1f} ms", "1.5 x -get + write and fsync", f"{budget:.1f} ms",
        f"{set_ms / budget:.2f}x", "<= 1x", set_ms <= budget)

    # Above the empty program, as the goal reads; and above sablefix's own
    # -version, which is what the file itself costs (most of the rest is the
    # program's text mapped from the page cache).
    got = peak_kib(get)
    peak = got - empty_peak
    r = peak / size_kib
    row(f"-get {typ} peak memory", f"{peak / 1024:.1f} MiB", "file size", f"{size_kib / 1024:.2f} MiB",
        f"{r:.1f}x", "<= 4x", r <= 4.0)
    own = got - version_peak
    rows.append((f"  of which the file's", f"{own / 1024:.1f} MiB", "file size", f"{size_kib / 1024:.2f} MiB",
                 f"{own / size_kib:.1f}x", "-", "-"))


def table(head, rows):
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


# Key order: the same content ascending, shuffled and descending. Fewer
# runs than above: what this looks for is a cost that grows with the square
# of a table's size, many times the ascending time, not a few per cent.
order_runs = min(args.runs, 10)
variants = []  # type, file name with {order} in it, what it holds, key
for typ, ext, key in (("json", "json", "server.port"), ("ini", "ini", "server.port"),
                      ("env", "env", "server_port"), ("toml", "toml", "server.port"),
                      ("yaml", "yaml", "server.port")):
    tables = {"env": "40,000 keys", "ini": "2,000 sections of 20 keys"}.get(typ, "2,000 tables of 20 keys")
    wide = "80,000 sections" if typ == "ini" else "80,000 keys in one table"
    variants.append((typ, "order-tables-{order}." + ext, f"{typ}, {tables}", key))
    variants.append((typ, "order-wide-{order}." + ext, f"{typ}, {wide}", key))
    if typ == "toml":
        variants.append((typ, "order-tables-{order}-lib.toml", f"toml via the library, {tables}", key))
        variants.append((typ, "order-wide-{order}-lib.toml", f"toml via the library, {wide}", key))

order_rows = []
for typ, pattern, what, key in variants:
    ms = {}
    for order in ("asc", "shuf", "desc"):
        path = os.path.join(W, pattern.format(order=order))
        get = [S, "-type", typ, "-in", path, "-get", key]
        check(get, "8080")
        ms[order], _ = hyperfine(get, runs=order_runs, warmup=1)
    size_kib = os.path.getsize(path) / 1024
    worst = max(ms["shuf"], ms["desc"]) / ms["asc"]
    order_rows.append((f"-get {what} ({size_kib:.0f} KiB)", f"{ms['asc']:.1f} ms", f"{ms['shuf']:.1f} ms",
                       f"{ms['shuf'] / ms['asc']:.2f}x", f"{ms['desc']:.1f} ms", f"{ms['desc'] / ms['asc']:.2f}x",
                       "<= 1.5x", "yes" if worst <= 1.5 else "NO"))

# Colliding keys: the same count of keys chosen to collide and of ordinary
# ones. Fewer runs again: what this looks for is a cost growing with the
# square of the keys that collide.
def crafted_row(what, typ, key, paths):
    """A row comparing the file of crafted keys with the ordinary one, or None
    when genfiles.py did not write them."""
    if not all(os.path.exists(p) for p in paths.values()):
        return None
    ms = {}
    for kind, path in paths.items():
        get = [S, "-type", typ, "-in", path, "-get", key]
        check(get, "8080")
        ms[kind], _ = hyperfine(get, runs=min(args.runs, 5), warmup=1)
    r = ms["crafted"] / ms["ordinary"]
    return (what, f"{ms['crafted']:.1f} ms", f"{ms['ordinary']:.1f} ms", f"{r:.2f}x", "<= 1.5x",
            "yes" if r <= 1.5 else "NO")


collide_rows = []
for typ, ext, key in (("json", "json", "server.port"), ("toml", "toml", "server.port"),
                      ("yaml", "yaml", "server.port"), ("ini", "ini", "server.port"),
                      ("env", "env", "server_port")):
    for n in (50000, 200000):
        paths = {kind: os.path.join(W, f"collide-{kind}-{n}.{ext}") for kind in ("crafted", "ordinary")}
        row = crafted_row(f"-get {typ}, {n:,} keys in one table", typ, key, paths)
        if row:
            collide_rows.append(row)

# Names a reader keeps in a map of its own, chosen to share a bucket of a
# standard unordered map, against as many ordinary ones.
named_rows = []
for shape, typ, key, what in (("env", "env", "server_port", "keys a reference names"),
                              ("parents", "toml", "server.port", "parent tables"),
                              ("capitals", "toml", "server.port", "headers with capitals"),
                              ("anchors", "yaml", "server.port", "anchors")):
    for n in (20000, 50000):
        paths = {kind: os.path.join(W, f"names-{shape}-{kind}-{n}.{typ}") for kind in ("crafted", "ordinary")}
        row = crafted_row(f"-get {typ}, {n:,} {what}", typ, key, paths)
        if row:
            named_rows.append(row)

# The same shapes and one JSON object, with keys chained group by group.
chained_rows = []
for shape, typ, key, what in (("env", "env", "server_port", "keys a reference names"),
                              ("parents", "toml", "server.port", "parent tables"),
                              ("capitals", "toml", "server.port", "headers with capitals"),
                              ("anchors", "yaml", "server.port", "anchors"),
                              ("object", "json", "server.port", "keys in one object")):
    for n in (50000, 200000, 400000):
        paths = {kind: os.path.join(W, f"chained-{shape}-{kind}-{n}.{typ}") for kind in ("crafted", "ordinary")}
        row = crafted_row(f"-get {typ}, {n:,} {what}", typ, key, paths)
        if row:
            chained_rows.append(row)

table(("work", "sablefix", "compared with", "its figure", "ratio", "goal", "met"), rows)
print()
table(("key order", "ascending", "shuffled", "ratio", "descending", "ratio", "goal", "met"), order_rows)
if collide_rows:
    print()
    table(("colliding keys", "crafted", "ordinary", "ratio", "goal", "met"), collide_rows)
if named_rows:
    print()
    table(("names sharing a bucket", "crafted", "ordinary", "ratio", "goal", "met"), named_rows)
if chained_rows:
    print()
    table(("chained keys", "crafted", "ordinary", "ratio", "goal", "met"), chained_rows)
