#!/usr/bin/env python3
"""Resize a batch of pictures on a Dask cluster: one task per file, read and
written with Pillow, resized by zelkimageutils.

    dask_resize.py INPUT... --out-dir DIR --size WIDTHxHEIGHT
                   [--nearest | --antialias] [--scheduler ADDRESS | --local N]

Each INPUT is a picture or a folder of them (its .png, .jpg, .jpeg, .bmp,
.tif, .tiff and .webp files, not its subfolders). Every result is written to
DIR under its input's name and format. With --scheduler (tcp://HOST:8786 of
a running `dask scheduler`) the tasks run on that cluster's workers, which
must see the inputs and DIR at the same paths (a shared filesystem) and
have zelkimageutils and Pillow installed; --local N starts N worker
processes on this machine; with neither, everything runs in this process.
The bytes written are the same either way.

A file that cannot be read, resized or written is reported on standard
error and the others carry on; the exit status is then 1.
"""
import argparse
import itertools
import os
import sys

import numpy as np
from PIL import Image

import zelkimageutils as zelk

PICTURES = (".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp")
# Tasks handed to the scheduler ahead of the results: enough to keep every
# worker busy, few enough that a batch of millions of files does not hold
# millions of futures in the client.
IN_FLIGHT = 4096


def resize_file(source, out_dir, size, method, antialias):
    """One task: (source, None) when the resized picture is in out_dir,
    (source, reason) when it is not. A result appears only once complete:
    it is written under a temporary name and then renamed."""
    target = os.path.join(out_dir, os.path.basename(source))
    partial = target + ".part"
    try:
        file_format = Image.registered_extensions().get(os.path.splitext(source)[1].lower())
        with Image.open(source) as picture:
            pixels = np.asarray(picture.convert("RGB"))
        resized = zelk.resize(pixels, size, method=method, antialias=antialias)
        Image.fromarray(resized).save(partial, format=file_format)
        os.replace(partial, target)
        return source, None
    except Exception as error:  # reported per file; the batch goes on
        if os.path.exists(partial):
            os.remove(partial)
        return source, "%s: %s" % (type(error).__name__, error)


def pictures(inputs):
    """The files to resize: each input file, and the pictures of each input
    folder in name order."""
    for path in inputs:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.lower().endswith(PICTURES) and os.path.isfile(os.path.join(path, name)):
                    yield os.path.join(path, name)
        else:
            yield path


def run_here(paths, job):
    return [resize_file(path, *job) for path in paths]


def run_on(client, paths, job):
    """The tasks on the client's cluster, at most IN_FLIGHT at a time; a task
    lost with its worker is reported like any other failure."""
    from distributed import as_completed

    paths = iter(paths)
    submit = lambda path: client.submit(resize_file, path, *job, key="resize-" + path, pure=False)
    running = as_completed([submit(path) for path in itertools.islice(paths, IN_FLIGHT)])
    results = []
    for future in running:
        try:
            results.append(future.result())
        except Exception as error:
            results.append((future.key[len("resize-"):], "%s: %s" % (type(error).__name__, error)))
        following = next(paths, None)
        if following is not None:
            running.add(submit(following))
    return results


def parse_size(text):
    try:
        width, height = (int(side) for side in text.lower().split("x"))
        return width, height
    except ValueError:
        raise argparse.ArgumentTypeError("not WIDTHxHEIGHT: %r" % text) from None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", nargs="+", metavar="INPUT")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--size", required=True, type=parse_size, help="WIDTHxHEIGHT")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--nearest", action="store_true", help="nearest neighbour (default bilinear)")
    mode.add_argument("--antialias", action="store_true",
                      help="halve exactly while more than 2x too large, as zelkimg does")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running dask scheduler")
    where.add_argument("--local", type=int, metavar="N", help="N worker processes on this machine")
    args = parser.parse_args(argv)

    os.makedirs(args.out_dir, exist_ok=True)
    out_dir = os.path.abspath(args.out_dir)
    paths = [os.path.abspath(path) for path in pictures(args.inputs)]
    job = (out_dir, args.size, "nearest" if args.nearest else "bilinear", args.antialias)
    if args.scheduler:
        from distributed import Client

        with Client(args.scheduler) as client:
            results = run_on(client, paths, job)
    elif args.local:
        from distributed import Client, LocalCluster

        with LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            results = run_on(client, paths, job)
    else:
        results = run_here(paths, job)

    failed = sorted((source, reason) for source, reason in results if reason is not None)
    for source, reason in failed:
        print("%s: %s" % (source, reason), file=sys.stderr)
    print("resized %d of %d pictures into %s" % (len(results) - len(failed), len(results), out_dir))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
