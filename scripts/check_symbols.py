#!/usr/bin/env python3
"""Checks the calls between the core's stage folders in the object files of a build: every symbol an
object file needs must be defined in its own stage or one below it. The layer check test sees only
includes; run this once when a stage is added or code moves between stages.
    python3 scripts/check_symbols.py [build folder]   (default: build)"""
import os
import subprocess
import sys

ORDER = ["base", "files,format", "formula", "macros", "sheet", "gamesystem", "media", "richtext",
         "items", "rules", "filters", "print", "script", "."]
RANK = {stage: rank for rank, group in enumerate(ORDER) for stage in group.split(",")}


def nm(path, *flags):
    out = subprocess.run(["nm", "--format=posix", *flags, path], capture_output=True, text=True,
                         check=True).stdout
    return [line.split() for line in out.splitlines() if line.strip()]


def demangle(name):
    return subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    objects = os.path.join(build, "src", "core", "CMakeFiles", "scrivan_core.dir")
    if not os.path.isdir(objects):
        sys.exit(f"no core objects under {objects}: build the core first")
    stage_of = {}
    for folder, _, names in os.walk(objects):
        rel = os.path.relpath(folder, objects)
        stage = "." if rel == "." else rel.split(os.sep)[0]
        if stage not in RANK:
            sys.exit(f"{folder} is not a stage folder: build in a fresh folder")
        for name in names:
            if name.endswith(".o"):
                stage_of[os.path.join(folder, name)] = stage
    definers = {}
    for obj, stage in stage_of.items():
        for fields in nm(obj, "--defined-only"):
            if len(fields) >= 2 and fields[1] in "TDBRG":
                definers.setdefault(fields[0], set()).add(stage)
    problems = []
    for obj, stage in sorted(stage_of.items()):
        for fields in nm(obj, "--undefined-only"):
            for other in definers.get(fields[0], ()):
                if RANK[other] > RANK[stage] or (RANK[other] == RANK[stage] and other != stage):
                    rel = os.path.relpath(obj, objects)
                    problems.append(f"{rel}: {stage}/ calls {other}/: {demangle(fields[0])}")
    for line in problems:
        print(line)
    print(f"{len(stage_of)} object files, {len(problems)} call(s) up the order of the stage folders")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
