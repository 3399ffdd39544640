"""Compiles C# sources with mcs and runs the program with mono, the library
found through LD_LIBRARY_PATH as a host's would be:

    mono_run.py --mcs MCS --mono MONO --library-dir DIR --work DIR --name NAME
                [--reference PROGRAM] [--readme README SECTION] SOURCE...

--reference runs PROGRAM first and passes the file holding its output to
the C# program; --readme adds the section's C# block of the README to the
sources. The exit status is the program's.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from readme_blocks import readme_block  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--mcs", "--mono", "--library-dir", "--work", "--name"):
        parser.add_argument(option, required=True)
    parser.add_argument("--reference")
    parser.add_argument("--readme", nargs=2, metavar=("README", "SECTION"))
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    sources = list(args.sources)
    if args.readme:
        block = os.path.join(args.work, args.name + ".cs")
        with open(block, "w", encoding="utf-8") as out:
            out.write(readme_block(args.readme[0], args.readme[1], "csharp"))
        sources.append(block)
    program = os.path.join(args.work, args.name + ".exe")
    # ZELK_SPAN: Mono's class library has Span, which mcs does not announce.
    subprocess.run([args.mcs, "-unsafe", "-define:ZELK_SPAN", "-warnaserror", "-out:" + program]
                   + sources, check=True)
    program_args = []
    if args.reference:
        reference = os.path.join(args.work, args.name + "-reference.txt")
        with open(reference, "wb") as out:
            subprocess.run([args.reference], stdout=out, check=True)
        program_args.append(reference)
    environment = dict(os.environ)
    environment["LD_LIBRARY_PATH"] = os.pathsep.join(
        filter(None, [args.library_dir, os.environ.get("LD_LIBRARY_PATH")]))
    return subprocess.run([args.mono, "--debug", program] + program_args, env=environment,
                          cwd=args.work).returncode


if __name__ == "__main__":
    sys.exit(main())
