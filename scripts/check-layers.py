#!/usr/bin/env python3
"""Fails when the source tree breaks its layering.

1. Only the platform layer's paired halves (src/platform/*_posix.cc,
   *_win32.cc, their tests, and win32.h, shared by the Windows halves)
   include operating-system headers.
2. A module includes only itself and the modules listed below it in LAYERS.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
SRC = ROOT / "src"

# Module -> the modules it may include. A module is a folder under src/;
# "tools/*" stands for each program's folder.
LAYERS = {
    "util": [],
    "platform": ["util"],
    "marlog": ["platform", "util"],
    "common/version": ["platform", "util"],
    "common/utils": ["platform", "util"],
    "common/config": ["platform", "util", "common/version"],
    "common/updater": ["platform", "util"],
    "common/set": ["platform", "util"],
    "common/netaddr": ["platform", "util"],
    "common/retry": ["platform", "util"],
    "common/types/generated": ["util"],
    "common/errcode": ["platform", "util", "marlog"],
    "mgmtserver/models": ["platform", "util", "marlog", "common/errcode"],
    "common/customizevm": ["platform", "util", "marlog", "common/netaddr", "common/errcode", "mgmtserver/models"],
    "common/tidewire": ["platform", "util", "marlog", "common/version", "common/netaddr", "common/retry", "common/errcode",
                        "mgmtserver/models", "common/customizevm"],
    "tools/*": ["common/tidewire", "platform", "util", "marlog", "common/version", "common/netaddr", "common/retry",
                "common/errcode", "mgmtserver/models", "common/customizevm",
                "common/types/generated",
                "common/utils", "common/config", "common/updater", "common/set"],
}

SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|dirent|fnmatch|glob|spawn|pwd|grp|syslog|poll|termios|dlfcn|execinfo|"
    r"pthread|sched|utime|windows|winsock2|ws2tcpip|iphlpapi|io|direct|shlobj|shellapi|"
    r"tlhelp32|dbghelp|psapi|winternl|lmcons|userenv|wincon)\.h$"
    r"|^(sys|arpa|netinet|net|linux)/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def module_of(path):
    rel = path.relative_to(SRC).parts
    if rel[0] == "tools":
        return "tools/" + rel[1]
    for name in LAYERS:
        if "/".join(rel[: name.count("/") + 1]) == name:
            return name
    return None


def may_use_system_headers(path):
    rel = path.relative_to(SRC)
    return rel.parts[0] == "platform" and (
        re.search(r"_(posix|win32)(_test)?\.cc$", rel.name) or rel.name == "win32.h")


def main():
    problems = []
    files = sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cc", ".inc"))
    for path in files:
        mod = module_of(path)
        rel = path.relative_to(ROOT)
        if mod is None:
            problems.append(f"{rel}: in no module of the layer list")
            continue
        allowed = LAYERS["tools/*" if mod.startswith("tools/") else mod]
        for lineno, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            if kind == "<":
                if SYSTEM_HEADER.search(target) and not may_use_system_headers(path):
                    problems.append(f"{rel}:{lineno}: system header <{target}> outside the platform layer's halves")
                continue
            dep = module_of(SRC / target) if (SRC / target).exists() else None
            if dep is None or dep == mod:
                continue
            if dep not in allowed:
                problems.append(f"{rel}:{lineno}: {mod} may not include {dep} (\"{target}\")")
    for p in problems:
        print(p)
    print(f"layers: {len(files)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
