"""Probes per second from one and from eight Python threads.

    PYTHONPATH=build/release/python python3 bench/python_threads.py TABLES
"""
import sys
import threading
import time

import quorvane

FENS = ["8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "kq6/1R6/8/2K5/8/8/8/8 b - - 0 1",
        "8/8/8/8/2r5/8/2k5/K6Q w - - 0 1"]


def main():
    tablebase = quorvane.open_tablebase(sys.argv[1] if len(sys.argv) > 1 else ".")
    per_thread = 20000

    def work():
        for i in range(per_thread):
            tablebase.probe_dtm(FENS[i % len(FENS)])

    for threads in (1, 8):
        start = time.perf_counter()
        pool = [threading.Thread(target=work) for _ in range(threads)]
        for t in pool:
            t.start()
        for t in pool:
            t.join()
        seconds = time.perf_counter() - start
        print(f"{threads} thread(s): {threads * per_thread / seconds:,.0f} probes/s")


if __name__ == "__main__":
    main()
