#!/usr/bin/env python3
"""Coverage gate of the coverage build (preset linux-x64-coverage).

Every function and template instance that the engine and the exports
compile from src/ must have run at least once in the build's test programs.
gcov's function records (gcov --json-format) list each template instance of
each translation unit separately, by its demangled name, with the number of
times it was entered. The build compiles with -fno-early-inlining, so each
function gets its counters before any inlining: a function inlined into its
callers still counts their calls, and nothing inlined early leaves behind an
out-of-line copy that never runs. Helpers marked always_inline are inlined
even so and count as part of their caller.

Code of tiers above the processor's own (the tier --host-tier-program
prints) cannot run here and is not asked for. The allow-list (--allowed)
holds anything else this machine cannot run: one entry per line, a pattern
over the demangled name (fnmatch), " -- " and the reason. An entry that
matches nothing unexecuted is an error too, so the list holds only what is
needed.

usage: check_coverage.py --build-dir DIR --source-dir SRC --reset
       check_coverage.py --build-dir DIR --source-dir SRC --gcov GCOV --tiers TIERS_FILE
                         --host-tier-program PROGRAM [--allowed FILE]

--reset removes the counters of earlier runs (the .gcda files).
"""

import argparse
import fnmatch
import json
import os
import re
import subprocess
import sys


def note_files(build_dir, suffix):
    found = []
    for root, _, files in os.walk(build_dir):
        found.extend(os.path.join(root, f) for f in files if f.endswith(suffix))
    return sorted(found)


def reset(build_dir):
    counters = note_files(build_dir, ".gcda")
    for path in counters:
        os.remove(path)
    print(f"coverage: removed {len(counters)} counter files")
    return 0


def read_allowed(path):
    entries = []
    if path is None:
        return entries
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            pattern, _, reason = line.partition(" -- ")
            if not reason.strip():
                raise SystemExit(f"{path}:{number}: entry without a reason: {line}")
            entries.append((pattern.strip(), reason.strip()))
    return entries


def gcov_records(gcov, build_dir, notes):
    """One JSON document per note file, each the functions of one unit."""
    result = subprocess.run([gcov, "--json-format", "--stdout"] + notes, cwd=build_dir,
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{gcov} failed:\n{result.stderr}")
    return [json.loads(line) for line in result.stdout.splitlines() if line.strip()]


def tier_of(name, tiers):
    """The highest tier whose namespace the demangled name mentions, or -1."""
    found = [tiers.index(t) for t in re.findall(r"\bzelk::(\w+)::", name) if t in tiers]
    return max(found, default=-1)


def check(args):
    with open(args.tiers, encoding="utf-8") as f:
        tiers = [line.strip() for line in f if line.strip()]
    host = int(subprocess.run([args.host_tier_program], capture_output=True, text=True,
                              check=True).stdout.strip())
    source_dir = os.path.realpath(args.source_dir) + os.sep
    allowed = read_allowed(args.allowed)

    notes = note_files(args.build_dir, ".gcno")
    if not notes:
        raise SystemExit(f"no coverage notes under {args.build_dir}: not a coverage build")
    units = 0
    checked = 0
    above_host = 0
    unexecuted = []
    for document, note in zip(gcov_records(args.gcov, args.build_dir, notes), notes):
        files = [(os.path.realpath(f["file"]), f) for f in document["files"]]
        # The unit's own source carries the note file's name; units of the
        # test programs include headers of src/ too, and are not asked for.
        unit_name = os.path.basename(note)[: -len(".gcno")]
        unit = next((path for path, _ in files if os.path.basename(path) == unit_name), None)
        if unit is None or not unit.startswith(source_dir):
            continue
        units += 1
        functions = [(path, fn) for path, f in files if path.startswith(source_dir)
                     for fn in f["functions"]]
        unit_tier = max((tier_of(fn["demangled_name"], tiers) for _, fn in functions), default=-1)
        for path, fn in functions:
            if unit_tier > host:
                above_host += 1
                continue
            checked += 1
            if fn["execution_count"] == 0:
                where = f"{path[len(source_dir):]}:{fn['start_line']}"
                if path != unit:
                    where += f" (in {unit[len(source_dir):]})"
                unexecuted.append((where, fn["demangled_name"]))

    print(f"coverage: {checked} functions and template instances of src/ in {units} units, "
          f"processor tier {tiers[host]}")
    if above_host:
        print(f"coverage: {above_host} of tiers above {tiers[host]} not asked for")
    failed = False
    used = set()
    missing = []
    for where, name in sorted(unexecuted):
        entry = next((e for e in allowed if fnmatch.fnmatchcase(name, e[0])), None)
        if entry is None:
            missing.append(f"  {where}  {name}")
        else:
            used.add(entry)
            print(f"coverage: allowed, never ran: {name} ({entry[1]})")
    if missing:
        failed = True
        print(f"coverage: {len(missing)} never ran:")
        print("\n".join(missing))
    for entry in allowed:
        if entry not in used:
            failed = True
            print(f"coverage: allow-list entry matches nothing unexecuted: {entry[0]}")
    if not failed:
        print("coverage: every one ran")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--reset", action="store_true")
    parser.add_argument("--gcov")
    parser.add_argument("--tiers")
    parser.add_argument("--host-tier-program")
    parser.add_argument("--allowed")
    args = parser.parse_args()
    if args.reset:
        return reset(args.build_dir)
    if not (args.gcov and args.tiers and args.host_tier_program):
        parser.error("--gcov, --tiers and --host-tier-program are needed for the check")
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
