"""README's "From Python" program, run as it is written, with the installed
package."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from readme_blocks import readme_block  # noqa: E402

README = os.path.join(os.environ["ZELK_SOURCE_DIR"], "README.md")


def test_the_python_example_runs(tmp_path):
    (tmp_path / "example.py").write_text(readme_block(README, "From Python", "python"))
    env = {k: v for k, v in os.environ.items() if k != "ZELK_LIBRARY"}
    done = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split()[0].count(".") == 2
    assert "(720, 1280, 3) (135, 240, 3) (360, 640, 3) (270, 480, 3)" in done.stdout
