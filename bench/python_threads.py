"""Probes per second from one and from eight Python threads, one probe a
call (the GIL held) and in batches of 1,000 (probe_dtm_many, the GIL
released while the batch is probed).

    PYTHONPATH=build/release/python python3 bench/python_threads.py TABLES [FEN...]
"""
import sys
import threading
import time

import quorvane

FENS = ["8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "kq6/1R6/8/2K5/8/8/8/8 b - - 0 1",
        "8/8/8/8/2r5/8/2k5/K6Q w - - 0 1"]


def main():
    tablebase = quorvane.open_tablebase(sys.argv[1] if len(sys.argv) > 1 else ".")
    fens = sys.argv[2:] or FENS
    per_thread = 20000
    batch = [fens[i % len(fens)] for i in range(1000)]

    def one_by_one():
        for i in range(per_thread):
            tablebase.probe_dtm(fens[i % len(fens)])

    def batches():
        for _ in range(per_thread // len(batch)):
            tablebase.probe_dtm_many(batch)

    for name, work in (("probe_dtm", one_by_one), ("probe_dtm_many", batches)):
        for threads in (1, 8):
            start = time.perf_counter()
            pool = [threading.Thread(target=work) for _ in range(threads)]
            for t in pool:
                t.start()
            for t in pool:
                t.join()
            seconds = time.perf_counter() - start
            print(f"{name}, {threads} thread(s): {threads * per_thread / seconds:,.0f} probes/s")


if __name__ == "__main__":
    main()
