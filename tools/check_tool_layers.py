#!/usr/bin/env python3
"""Checks that zelkimg's sources keep to their layers.

The tool's sources sit in one folder per layer, highest first:

    commands/  the command line and the commands
    jobs/      the work the commands run
    io/        files, streams and formats
    core/      images, layouts, limits and messages

A file may include headers of its own layer and of the layers below it,
never of one above: so nothing outside commands/ sees the command line.
Includes of the tool's own headers are written from the tool's folder
("io/png_io.h"); one that names a file next to the includer without its
folder is refused too, since it hides which layer it reaches. Headers of
the library and of the system are not looked at.

    check_tool_layers.py [TOOL_DIR]   (default: tools/zelkimg beside this script)

Prints one line per fault, FILE:LINE: what, and exits with 1 when there is any.
"""
import os
import re
import sys

LAYERS = ("commands", "jobs", "io", "core")  # highest first
SOURCE_SUFFIXES = (".h", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def rank(layer):
    return LAYERS.index(layer)


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def faults_of(root, path):
    """The faults of one source, path relative to root."""
    layer = path.split("/")[0] if "/" in path else None
    if layer not in LAYERS:
        yield 1, "is outside the layer folders (%s)" % ", ".join(LAYERS)
        return
    here = os.path.dirname(os.path.join(root, path))
    with open(os.path.join(root, path), encoding="utf-8") as text:
        lines = text.read().splitlines()
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        included = match.group(1)
        if os.path.isfile(os.path.join(here, included)):
            yield number, 'includes "%s" from its own folder; write it as "%s/%s"' % (
                included, layer, included)
            continue
        if not os.path.isfile(os.path.join(root, included)):
            continue  # the library's or the system's
        target = included.split("/")[0]
        if target not in LAYERS:
            yield number, 'includes "%s", outside the layer folders' % included
        elif rank(target) < rank(layer):
            yield number, 'includes "%s": %s/ may include only %s' % (
                included, layer, ", ".join(l + "/" for l in LAYERS[rank(layer):]))


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zelkimg")
    root = argv[1] if len(argv) > 1 else default
    found = 0
    for path in sources(root):
        for number, what in faults_of(root, path):
            print("%s:%d: %s" % (os.path.join(root, path), number, what))
            found += 1
    if found:
        print("%d include(s) break the layers %s" % (found, " > ".join(LAYERS)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
