#!/usr/bin/env python3
"""Fails when a public header does not compile on its own.

Every header under a library's include/ directory is compiled alone
with the include directories the build uses, read from its
compile_commands.json. With --launcher (the build's ccache) each header is
compiled to a throwaway object instead of -fsyntax-only, so an unchanged header
is a cache hit: the check then costs seconds on a clone whose build is cached. --self-test plants a header that leans on an include
it does not make and expects this check to catch it.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

from project_tree import libraries



def include_flags(build_dir):
    flags = []
    seen = set()
    for entry in json.loads((build_dir / "compile_commands.json").read_text()):
        words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        i = 0
        while i < len(words):
            w = words[i]
            pair = None
            if w in ("-I", "-isystem") and i + 1 < len(words):
                pair = (w, words[i + 1])
                i += 1
            elif w.startswith("-I") or w.startswith("-isystem"):
                key = "-I" if w.startswith("-I") else "-isystem"
                pair = (key, w[len(key):])
            if pair and pair not in seen:
                seen.add(pair)
                flags += [pair[0], pair[1]]
            i += 1
    return flags


def public_headers(root):
    headers = []
    for lib in libraries(root):
        if (lib / "include").is_dir():
            headers += sorted(p for p in (lib / "include").rglob("*.hpp") if p.is_file())
    return headers


def compile_alone(command, flags, header, out_dir, index):
    # A header alone emits no code, so an object costs what -fsyntax-only does;
    # only an object can be cached, and a failed compile never is.
    output = ["-c", "-o", str(out_dir / f"{index}.o")] if out_dir else ["-fsyntax-only"]
    r = subprocess.run([*command, "-std=c++23", *output, "-Wno-pragma-once-outside-header", "-x", "c++", *flags, str(header)],
                       capture_output=True, text=True)
    return header, r.returncode, r.stderr


def check(command, flags, headers, jobs, cached):
    failures = []
    with tempfile.TemporaryDirectory() as d, concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        out_dir = pathlib.Path(d) if cached else None
        for header, rc, err in pool.map(lambda ih: compile_alone(command, flags, ih[1], out_dir, ih[0]), enumerate(headers)):
            if rc != 0:
                failures.append((header, err))
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    ap.add_argument("--build", type=pathlib.Path)
    ap.add_argument("--compiler", default=os.environ.get("CXX", "g++"))
    ap.add_argument("--launcher", help="a compiler cache to run the compiler through")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    if args.self_test:
        with tempfile.TemporaryDirectory() as d:
            bad = pathlib.Path(d) / "bad.hpp"
            bad.write_text("#pragma once\n#include <vector>\ninline std::string name() { return {}; }\n")
            good = pathlib.Path(d) / "good.hpp"
            good.write_text("#pragma once\n#include <string>\ninline std::string name() { return {}; }\n")
            failures = check([args.compiler], [], [bad, good], 2, cached=False)
            if [h for h, _ in failures] == [bad]:
                print("planted header caught:", bad.name)
                return 0
            print("planted header not caught as expected:", failures)
            return 1
    flags = include_flags(args.build)
    headers = public_headers(args.root)
    command = [args.launcher, args.compiler] if args.launcher else [args.compiler]
    failures = check(command, flags, headers, args.jobs, cached=bool(args.launcher))
    for header, err in failures:
        print(f"{header.relative_to(args.root)} does not compile on its own:\n{err}")
    print(f"{len(headers)} public headers, {len(failures)} not self-contained")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
