#!/usr/bin/env python3
"""Fails when a public header does not compile on its own.

Every header under a library's include/ directory is compiled alone
(-fsyntax-only) with the include directories the build uses, read from its
compile_commands.json. --self-test plants a header that leans on an include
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


def compile_alone(compiler, flags, header):
    r = subprocess.run([compiler, "-std=c++23", "-fsyntax-only", "-Wno-pragma-once-outside-header", "-x", "c++", *flags, str(header)],
                       capture_output=True, text=True)
    return header, r.returncode, r.stderr


def check(compiler, flags, headers, jobs):
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for header, rc, err in pool.map(lambda h: compile_alone(compiler, flags, h), headers):
            if rc != 0:
                failures.append((header, err))
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    ap.add_argument("--build", type=pathlib.Path)
    ap.add_argument("--compiler", default=os.environ.get("CXX", "g++"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    if args.self_test:
        with tempfile.TemporaryDirectory() as d:
            bad = pathlib.Path(d) / "bad.hpp"
            bad.write_text("#pragma once\n#include <vector>\ninline std::string name() { return {}; }\n")
            good = pathlib.Path(d) / "good.hpp"
            good.write_text("#pragma once\n#include <string>\ninline std::string name() { return {}; }\n")
            failures = check(args.compiler, [], [bad, good], 2)
            if [h for h, _ in failures] == [bad]:
                print("planted header caught:", bad.name)
                return 0
            print("planted header not caught as expected:", failures)
            return 1
    flags = include_flags(args.build)
    headers = public_headers(args.root)
    failures = check(args.compiler, flags, headers, args.jobs)
    for header, err in failures:
        print(f"{header.relative_to(args.root)} does not compile on its own:\n{err}")
    print(f"{len(headers)} public headers, {len(failures)} not self-contained")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
