#!/usr/bin/env python3
"""Writes the benchmark's input files: about 1 MiB each of JSON, INI, dotenv,
TOML and YAML, every one holding server.port = 8080 (SERVER_PORT in dotenv)
among 2,000 records of 20 keys of mixed types."""
import json
import random
import sys

RECORDS = 2000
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


def main(out):
    data = {"server": {"host": "db.example.net", "port": 8080}}
    for i in range(RECORDS):
        data[f"node{i:04d}"] = record(i)

    with open(f"{out}/big.json", "w") as f:
        json.dump(data, f, indent=2)

    def scalar_toml(v):
        if isinstance(v, bool):
            return "true" if v else "false"
        if isinstance(v, str):
            return json.dumps(v)
        return repr(v)

    with open(f"{out}/big.toml", "w") as f:
        for name, table in data.items():
            f.write(f"[{name}]\n")
            for k, v in table.items():
                f.write(f"{k} = {scalar_toml(v)}\n")
            f.write("\n")

    with open(f"{out}/big.yaml", "w") as f:
        for name, table in data.items():
            f.write(f"{name}:\n")
            for k, v in table.items():
                s = ("true" if v else "false") if isinstance(v, bool) else (json.dumps(v) if isinstance(v, str) else repr(v))
                f.write(f"  {k}: {s}\n")

    with open(f"{out}/big.ini", "w") as f:
        for name, table in data.items():
            f.write(f"[{name}]\n")
            for k, v in table.items():
                s = ("true" if v else "false") if isinstance(v, bool) else str(v)
                f.write(f"{k} = {s}\n")
            f.write("\n")

    with open(f"{out}/big.env", "w") as f:
        for name, table in data.items():
            for k, v in table.items():
                s = ("true" if v else "false") if isinstance(v, bool) else str(v)
                f.write(f"{name.upper()}_{k.upper()}={s}\n")


if __name__ == "__main__":
    main(sys.argv[1])
