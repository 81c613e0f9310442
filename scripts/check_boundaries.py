#!/usr/bin/env python3
"""Fails when a library includes a system header another library owns.

The owners are listed in cmake/boundaries.txt; every library directory (one
holding a CMakeLists.txt under the library roots) is checked, so a new
library is covered without touching the table. --self-test plants a
violation in a scratch tree and expects this check to catch it.
"""
import argparse
import fnmatch
import pathlib
import re
import sys
import tempfile

from project_tree import libraries

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".c", ".cc", ".S"}
INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)


def read_table(path):
    rows = []
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if line:
            rows.append((line[0], line[1:]))
    return rows


def violations(root, table):
    out = []
    libs = libraries(root)
    lib_names = {lib.relative_to(root).as_posix() for lib in libs}
    for lib in libs:
        name = lib.relative_to(root).as_posix()
        for f in sorted(lib.rglob("*")):
            if f.suffix not in SOURCE_SUFFIXES or not f.is_file():
                continue
            rel = f.relative_to(root).as_posix()
            # A nested library (nivora/widgets/x) is checked on its own.
            if any(other != name and rel.startswith(other + "/") and other.startswith(name + "/") for other in lib_names):
                continue
            for m in INCLUDE.finditer(f.read_text(errors="replace")):
                header = m.group(1)
                for prefix, owners in table:
                    if header.startswith(prefix) and not any(fnmatch.fnmatch(name, o) for o in owners):
                        line = f.read_text(errors="replace")[: m.start()].count("\n") + 1
                        out.append(f"{rel}:{line}: <{header}> belongs to {' '.join(owners)}, not {name}")
    return out


def self_test(table_path):
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        for lib, text in [("platform/window", "#include <SDL2/SDL.h>\n"), ("nivora/nivora-x", "#include <SDL2/SDL.h>\n")]:
            (root / lib / "src").mkdir(parents=True)
            (root / lib / "CMakeLists.txt").write_text("")
            (root / lib / "src" / "a.cpp").write_text(text)
        found = violations(root, read_table(table_path))
        if len(found) == 1 and found[0].startswith("nivora/nivora-x/src/a.cpp:1:"):
            print("planted violation caught:", found[0])
            return 0
        print("planted violation not caught as expected:", found)
        return 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    table_path = args.root / "cmake" / "boundaries.txt"
    if args.self_test:
        return self_test(table_path)
    found = violations(args.root, read_table(table_path))
    for v in found:
        print(v)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
