#!/usr/bin/env python3
"""Fails when a library includes a header it has no right to.

Two rules, over every library directory (one holding a CMakeLists.txt under
the library roots), so a new library is covered without touching anything:
- a system header another library owns (the owners are listed in
  cmake/boundaries.txt);
- a public header of another project library that its project_library call
  does not name: src/ and include/ may use DEPS and PRIVATE_DEPS, tests/ also
  TEST_DEPS, bench/ also BENCH_DEPS. A dependency that only arrives through
  another library's public link would break the day that library drops it.
Other folders of a library directory (programs, tools) are not held to the
second rule: their own CMake code declares what they link.
--self-test plants a violation of each kind in a scratch tree and expects this
check to catch it.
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


SECTIONS = ("DEPS", "PRIVATE_DEPS", "TEST_DEPS", "BENCH_DEPS", "EXTRA_SOURCES", "TEST_PROPERTIES",
            "SERIAL_TESTS", "SHARED_PROCESS_SUITES", "CHILD_TESTS", "UNITY_EXCLUDE")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def project_library_call(lib):
    """The target name and the named sections of lib's project_library call, or None."""
    text = (lib / "CMakeLists.txt").read_text()
    m = re.search(r"\bproject_library\s*\(", text)
    if not m:
        return None
    end, depth = m.end(), 1
    while depth:
        depth += {"(": 1, ")": -1}.get(text[end], 0)
        end += 1
    words = re.sub(r"#[^\n]*", "", text[m.end():end - 1]).split()
    sections, current = {}, ""
    for word in words[1:]:
        if word in SECTIONS:
            current = word
        else:
            sections.setdefault(current, set()).add(word)
    return words[0], sections


def undeclared(root):
    libs = [(lib, project_library_call(lib)) for lib in libraries(root)]
    libs = [(lib, call) for lib, call in libs if call]
    owner = {}
    for lib, (name, _) in libs:
        include = lib / "include"
        for header in include.rglob("*") if include.is_dir() else []:
            if header.is_file():
                owner[header.relative_to(include).as_posix()] = name
    out = []
    for lib, (name, sections) in libs:
        own = {name} | sections.get("DEPS", set()) | sections.get("PRIVATE_DEPS", set())
        allowed_in = {"src": own, "include": own, "tests": own | sections.get("TEST_DEPS", set()),
                      "bench": own | sections.get("BENCH_DEPS", set())}
        for f in sorted(lib.rglob("*")):
            if f.suffix not in SOURCE_SUFFIXES or not f.is_file():
                continue
            rel = f.relative_to(lib).as_posix()
            allowed = allowed_in.get(rel.split("/")[0])
            if allowed is None:
                continue
            text = f.read_text(errors="replace")
            for m in PROJECT_INCLUDE.finditer(text):
                dep = owner.get(m.group(1))
                if dep and dep not in allowed:
                    line = text[: m.start()].count("\n") + 1
                    out.append(f"{f.relative_to(root).as_posix()}:{line}: <{m.group(1)}> is {dep}'s, "
                               f"which project_library({name}) does not name")
    return out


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
                    if header.startswith(prefix) and not any(fnmatch.fnmatch(name, o) or rel.startswith(o + "/") for o in owners):
                        line = f.read_text(errors="replace")[: m.start()].count("\n") + 1
                        out.append(f"{rel}:{line}: <{header}> belongs to {' '.join(owners)}, not {name}")
    return out


def self_test(table_path):
    planted = [
        # (library, its project_library call, a source file's text)
        ("platform/window", "project_library(platform-window)", "#include <SDL2/SDL.h>\n"),
        ("nivora/nivora-x", "project_library(nivora-x DEPS platform-a)", "#include <SDL2/SDL.h>\n"),
        ("nivora/nivora-y", "project_library(nivora-y)", "#include <tree_sitter/api.h>\n"),
        ("platform/a", "project_library(platform-a)", ""),
        ("platform/b", "project_library(platform-b)", ""),
        ("nivora/nivora-z", "project_library(nivora-z DEPS platform-a # a comment\n TEST_DEPS platform-b)",
         "#include <plat/a/a.hpp>\n#include <plat/b/b.hpp>\n"),
    ]
    expected = ["nivora/nivora-x/src/a.cpp:1:", "nivora/nivora-y/src/a.cpp:1:", "nivora/nivora-z/src/a.cpp:2:"]
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        for lib, call, text in planted:
            (root / lib / "src").mkdir(parents=True)
            (root / lib / "CMakeLists.txt").write_text(call + "\n")
            (root / lib / "src" / "a.cpp").write_text(text)
        for short in ("a", "b"):
            header = root / "platform" / short / "include" / "plat" / short / f"{short}.hpp"
            header.parent.mkdir(parents=True)
            header.write_text("")
        found = sorted(violations(root, read_table(table_path)) + undeclared(root))
        if len(found) == len(expected) and all(f.startswith(e) for f, e in zip(found, expected)):
            for f in found:
                print("planted violation caught:", f)
            return 0
        print("planted violations not caught as expected:", found)
        return 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    table_path = args.root / "cmake" / "boundaries.txt"
    if args.self_test:
        return self_test(table_path)
    found = violations(args.root, read_table(table_path)) + undeclared(args.root)
    for v in found:
        print(v)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
