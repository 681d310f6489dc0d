#!/usr/bin/env python3
"""Writes the benchmark's input files: about 1 MiB each of JSON, INI, dotenv,
TOML and YAML, every one holding server.port = 8080 (SERVER_PORT in dotenv)
among 2,000 records of 20 keys of mixed types.

For the key-order rows it also writes each format in three orders of its
keys (ascending, shuffled and descending, at every level) in two shapes:
"tables", the records above, and "wide", WIDE keys in one table (INI: WIDE
sections of one key), where a table that sorts keys in by moving the ones
after them costs the square of its size. The TOML files come once more with
one date-time value, which the fast reader leaves to the library reader.
Names: order-<shape>-<order>.<ext>, order-<shape>-<order>-lib.toml.

Given the program that crafts keys (confstore_crafted_keys) as a second
argument, it also writes the colliding rows' files: beside the port, one
table of N keys chosen to collide in the index of a table's tail (their
index hashes share their low CRAFT_BITS bits), or N ordinary keys of the
same form ("c" and a number of the same size, shuffled); JSON for each N of
COLLIDING, every format for the largest. Names: collide-<kind>-<N>.<ext>,
kind crafted or ordinary.

With it, it also writes the named rows' files: N names that a reader keeps
in a map of its own (dotenv keys a reference may name, TOML parent tables
and headers with capitals, YAML anchors), chosen to share one bucket of a
standard unordered map of N keys, or N ordinary names of the same form; for
each N of NAMED. Names: names-<shape>-<kind>-<N>.<ext>.

And the chained rows' files: the same shapes and one JSON object of N keys
chained to move a map or a table's index from one hash to the next, group by
group, against the secret anyone can compute (confstore_crafted_keys N chain
CHAIN_WINDOW), or N ordinary keys of the same form; for each N of CHAINED.
Names: chained-<shape>-<kind>-<N>.<ext>."""
import json
import random
import subprocess
import sys

RECORDS = 2000
WIDE = 80000
ORDERS = ("asc", "shuf", "desc")
COLLIDING = (50000, 200000)
NAMED = (20000, 50000)
CHAINED = (50000, 200000, 400000)
CHAIN_WINDOW = 256
CRAFT_BITS = 13
rng = random.Random(7)


def record(i):
    r = {}
    for k in range(20):
        key = f"field{k:02d}"
        kind = k % 5
        if kind == 0:
            r[key] = f"value-{i}-{k}-" + "x" * rng.randint(0, 12)
        elif kind == 1:
            r[key] = rng.randint(-10**6, 10**6)
        elif kind == 2:
            r[key] = round(rng.uniform(-1000, 1000), 3)
        elif kind == 3:
            r[key] = rng.random() < 0.5
        else:
            r[key] = f"host{i}.example.net"
    return r


def reordered(data, order, shuffle):
    """A copy of data with the keys of every table in the given order."""
    if not isinstance(data, dict):
        return data
    keys = sorted(data, reverse=order == "desc")
    if order == "shuf":
        shuffle.shuffle(keys)
    return {k: reordered(data[k], order, shuffle) for k in keys}


def scalar_toml(v):
    if isinstance(v, Stamp):
        return v.text
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, str):
        return json.dumps(v)
    return repr(v)


def scalar_yaml(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    return json.dumps(v) if isinstance(v, str) else repr(v)


def scalar_flat(v):
    return ("true" if v else "false") if isinstance(v, bool) else str(v)


class Stamp:
    """A TOML offset date-time, written unquoted."""

    def __init__(self, text):
        self.text = text


def write_json(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=2)


def write_sections(f, data, scalar):
    """One [header] per table of data, its keys in the data's order."""
    for name, table in data.items():
        if not isinstance(table, dict):
            continue
        f.write(f"[{name}]\n")
        for k, v in table.items():
            f.write(f"{k} = {scalar(v)}\n")
        f.write("\n")


def write_toml(path, data):
    """Top-level keys with plain values first (TOML wants them before any
    header), then one [header] per table, each in the data's order."""
    with open(path, "w") as f:
        loose = {k: v for k, v in data.items() if not isinstance(v, dict)}
        for k, v in loose.items():
            f.write(f"{k} = {scalar_toml(v)}\n")
        if loose:
            f.write("\n")
        write_sections(f, data, scalar_toml)


def write_yaml(path, data):
    with open(path, "w") as f:
        for name, v in data.items():
            if not isinstance(v, dict):
                f.write(f"{name}: {scalar_yaml(v)}\n")
                continue
            f.write(f"{name}:\n")
            for k, item in v.items():
                f.write(f"  {k}: {scalar_yaml(item)}\n")


def write_ini(path, data):
    """Keys outside any table go to a [default] section first."""
    with open(path, "w") as f:
        loose = {k: v for k, v in data.items() if not isinstance(v, dict)}
        if loose:
            f.write("[default]\n")
            for k, v in loose.items():
                f.write(f"{k} = {scalar_flat(v)}\n")
            f.write("\n")
        write_sections(f, data, scalar_flat)


def write_env(path, data):
    """One line per leaf, NAME_KEY=value, in the data's order."""
    with open(path, "w") as f:
        for name, v in data.items():
            if not isinstance(v, dict):
                f.write(f"{name.upper()}={scalar_flat(v)}\n")
                continue
            for k, item in v.items():
                f.write(f"{name.upper()}_{k.upper()}={scalar_flat(item)}\n")


def main(out):
    data = {"server": {"host": "db.example.net", "port": 8080}}
    for i in range(RECORDS):
        data[f"node{i:04d}"] = record(i)

    write_json(f"{out}/big.json", data)
    write_toml(f"{out}/big.toml", data)
    write_yaml(f"{out}/big.yaml", data)
    write_ini(f"{out}/big.ini", data)
    write_env(f"{out}/big.env", data)

    # The wide shape: one table of WIDE keys besides the port (in dotenv,
    # one line each); in INI, WIDE sections of one key besides [server].
    wide = {"server": {"port": 8080}}
    for i in range(WIDE):
        wide[f"k{i:06d}"] = 1
    wide_ini = {"server": {"port": 8080}}
    for i in range(WIDE):
        wide_ini[f"s{i:06d}"] = {"k": 1}

    shuffle = random.Random(11)
    stamp = {"stamp": Stamp("1979-05-27T07:32:00Z")}
    for order in ORDERS:
        for shape, tree, ini_tree in (("tables", data, data), ("wide", wide, wide_ini)):
            base = f"{out}/order-{shape}-{order}"
            t = reordered(tree, order, shuffle)
            write_json(base + ".json", t)
            write_toml(base + ".toml", t)
            write_yaml(base + ".yaml", t)
            write_env(base + ".env", t)
            write_ini(base + ".ini", reordered(ini_tree, order, shuffle))
            write_toml(base + "-lib.toml", reordered({**tree, **stamp}, order, shuffle))


def write_colliding(out, crafter):
    """The colliding rows' files; the keys go after the port, which sorts
    after them, so every one of them is read out of order."""
    most = max(COLLIDING)
    run = subprocess.run([crafter, str(most), str(CRAFT_BITS), "0"], capture_output=True, text=True, check=True)
    crafted = run.stdout.split()
    if len(crafted) != most:
        sys.exit(f"{crafter} gave {len(crafted)} keys, not {most}")
    top = max(int(k[1:]) for k in crafted)
    ordinary = [f"c{i}" for i in random.Random(13).sample(range(top), most)]
    writers = {"json": write_json, "toml": write_toml, "yaml": write_yaml, "ini": write_ini, "env": write_env}
    for kind, keys in (("crafted", crafted), ("ordinary", ordinary)):
        for n in COLLIDING:
            data = {"server": {"port": 8080}}
            data.update((k, 1) for k in keys[:n])
            for ext, write in writers.items():
                if ext == "json" or n == most:
                    write(f"{out}/collide-{kind}-{n}.{ext}", data)


# Each shape: the file's extension and its text for a list of names; each
# holds server.port = 8080 besides.
NAMED_SHAPES = {
    # Keys with small letters are remembered; a reference in capitals looks
    # one up; the capitals' key then forgets it.
    "env": ("env", lambda keys: "SERVER_PORT=8080\n"
            + "".join(f"{k}=1\n" for k in keys)
            + "".join(f"{k.upper()}=${{{k.upper()}}}\n" for k in keys)),
    # Tables made as parents, then opened.
    "parents": ("toml", lambda keys: "[server]\nport = 8080\n"
                + "".join(f"[{k}.x]\n" for k in keys) + "".join(f"[{k}]\n" for k in keys)),
    # Headers spelled with capitals, met again.
    "capitals": ("toml", lambda keys: "[server]\nport = 8080\n"
                 + "".join(f"[{k.upper()}]\nv = 1\n" for k in keys)
                 + "".join(f"[{k.upper()}.y]\n" for k in keys)),
    # Anchors, each then aliased.
    "anchors": ("yaml", lambda keys: "server:\n  port: 8080\n"
                + "".join(f"{k}: &{k} 1\n" for k in keys) + "refs:\n" + "".join(f"- *{k}\n" for k in keys)),
}


def craft_all(crafter, counts, *mode):
    """The crafter's keys for each count, crafted side by side."""
    runs = {n: subprocess.Popen([crafter, str(n), *mode], stdout=subprocess.PIPE, text=True) for n in counts}
    keys = {}
    for n, run in runs.items():
        text, _ = run.communicate()
        if run.returncode != 0:
            sys.exit(f"{crafter} failed for {n} keys")
        keys[n] = text.split()
        if len(keys[n]) != n:
            sys.exit(f"{crafter} gave {len(keys[n])} keys, not {n}")
    return keys


def write_shapes(out, prefix, crafted, seed, shapes):
    """Each shape's file of the crafted names and of as many ordinary ones."""
    n = len(crafted)
    top = max(int(k[1:]) for k in crafted)
    ordinary = [f"c{i}" for i in random.Random(seed).sample(range(top), n)]
    for kind, keys in (("crafted", crafted), ("ordinary", ordinary)):
        for shape, (ext, text) in shapes.items():
            with open(f"{out}/{prefix}-{shape}-{kind}-{n}.{ext}", "w") as f:
                f.write(text(keys))


def write_named(out, crafter):
    for n, crafted in craft_all(crafter, NAMED, "std").items():
        write_shapes(out, "names", crafted, 17, NAMED_SHAPES)


# The named shapes and one JSON object of the keys beside the port, which
# sorts after them: every key goes to the table's tail.
CHAINED_SHAPES = {
    **NAMED_SHAPES,
    "object": ("json", lambda keys: '{"server": {"port": 8080},\n' + ",\n".join(f'"{k}": 1' for k in keys) + "}\n"),
}


def write_chained(out, crafter):
    for n, crafted in craft_all(crafter, CHAINED, "chain", str(CHAIN_WINDOW)).items():
        write_shapes(out, "chained", crafted, 19, CHAINED_SHAPES)


if __name__ == "__main__":
    main(sys.argv[1])
    if len(sys.argv) > 2:
        write_colliding(sys.argv[1], sys.argv[2])
        write_named(sys.argv[1], sys.argv[2])
        write_chained(sys.argv[1], sys.argv[2])
