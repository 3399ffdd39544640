"""Builds the wheel around LIBRARY into WHEEL_DIR and installs it, offline,
into a fresh venv at VENV (with the system's site packages, for numpy and
the test tools), as a user would:

    install_wheel.py LIBRARY WHEEL_DIR VENV
"""
import os
import shutil
import subprocess
import sys

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")


def run(*command, **options):
    print("+", " ".join(command), flush=True)
    return subprocess.run(command, check=True, **options)


def main(library, wheel_dir, venv):
    wheel = run(sys.executable, os.path.join(SOURCE, "python", "build_wheel.py"), library,
                wheel_dir, stdout=subprocess.PIPE, text=True).stdout.strip()
    print(wheel)
    shutil.rmtree(venv, ignore_errors=True)
    run(sys.executable, "-m", "venv", "--system-site-packages", venv)
    python = os.path.join(venv, "bin", "python")
    run(python, "-m", "pip", "install", "--quiet", "--no-index", "--no-deps",
        "--disable-pip-version-check", wheel)
    # From a folder outside the sources, so nothing but the installed
    # package can be imported.
    environment = {k: v for k, v in os.environ.items() if k not in ("ZELK_LIBRARY", "PYTHONPATH")}
    where = run(python, "-c", "import zelkimageutils; print(zelkimageutils.__file__)",
                cwd=venv, env=environment, stdout=subprocess.PIPE, text=True).stdout.strip()
    if not os.path.realpath(where).startswith(os.path.realpath(venv) + os.sep):
        raise SystemExit("zelkimageutils was imported from %s, not from the venv" % where)
    print("installed:", where)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
