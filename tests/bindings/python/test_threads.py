"""Threads: eight at once, each making 200 calls of a mix of resizes and
conversions, get exactly the single-threaded results; and the library runs
without the GIL, so another Python thread runs during a call."""
import sys
import threading
import time

import numpy as np

import zelkimageutils as zelk
from conftest import random_frame, random_picture


def jobs(rng):
    picture = random_picture(rng, 333, 201)
    small = random_picture(rng, 40, 30)
    y, u, v = random_frame(rng, 130, 66)
    upside_down = picture[::-1]
    return [lambda: zelk.resize(picture, (120, 77)),
            lambda: zelk.resize(picture, (501, 333), method="nearest"),
            lambda: zelk.resize(upside_down, (64, 48), antialias=True),
            lambda: zelk.resize(small, (97, 13)),
            lambda: zelk.resize(picture[:, ::2], (50, 50), method="nearest"),
            lambda: zelk.i420_to_bgr(y, u, v),
            lambda: zelk.i420_to_rgb(y[::-1], u[::-1], v[::-1])]


def test_eight_threads_get_the_single_threaded_results(rng):
    work = jobs(rng)
    expected = [job() for job in work]
    start = threading.Barrier(8)
    wrong = []

    def run(thread):
        start.wait()
        for call in range(200):
            index = (thread + call) % len(work)
            if not np.array_equal(work[index](), expected[index]):
                wrong.append((thread, call, index))

    threads = [threading.Thread(target=run, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert wrong == []


def test_another_thread_runs_during_a_call(rng):
    # With a switch interval of a minute the interpreter never takes the
    # GIL from the calling thread, so the counting thread can only count
    # while the call has let go of it: inside the library.
    picture = random_picture(rng, 3840, 2160)
    counter = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counter[0] += 1
            time.sleep(0)  # gives the GIL back as soon as the caller wants it

    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    spinner = threading.Thread(target=count)
    advanced = []
    try:
        spinner.start()
        for _ in range(10):
            before = counter[0]
            zelk.resize(picture, (3839, 2159))
            advanced.append(counter[0] - before)
    finally:
        stop.set()
        spinner.join()
        sys.setswitchinterval(interval)
    assert max(advanced) > 0, advanced
