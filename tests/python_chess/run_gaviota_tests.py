"""python-chess's own Gaviota tests with our module standing in for
chess.gaviota: python-chess (a checkout or an install) must be importable,
its test.py and data/ in the working folder; QUORVANE_TABLES names our
tables (a 3-5-men folder for test_dm_5, more folders after a colon).

    cd PYTHON_CHESS && QUORVANE_TABLES=DIR PYTHONPATH=.:BUILD/python \
        python3 QUORVANE/tests/python_chess/run_gaviota_tests.py

Exits 0 when every test passed (those python-chess skips for a missing
table count as failures: our folder must hold them).
"""
import os
import sys
import unittest

import chess
import chess.gaviota

import quorvane

FOLDERS = [f for f in os.environ.get("QUORVANE_TABLES", "").split(":") if f]


class Tablebase:
    """What python-chess's tests use of a Gaviota tablebase, from ours."""

    def __init__(self, folders):
        self._tb = quorvane.Tablebase()
        for folder in folders:
            self._tb.add_directory(folder)

    @property
    def available_tables(self):
        return self._tb.available_tables

    def add_directory(self, directory):
        self._tb.add_directory(directory)

    def probe_dtm(self, board):
        return self._tb.probe_dtm(board)

    def probe_wdl(self, board):
        return self._tb.probe_wdl(board)

    def get_dtm(self, board, default=None):
        return self._tb.get_dtm(board, default)

    def get_wdl(self, board, default=None):
        return self._tb.get_wdl(board, default)

    def close(self):
        self._tb.close()

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()


def main():
    if not FOLDERS:
        print("SKIPPED: set QUORVANE_TABLES to our tables")
        return 0
    # The stand-in, before test.py reads chess.gaviota's names.
    chess.gaviota.MissingTableError = quorvane.MissingTableError
    chess.gaviota.open_tablebase = lambda directory, **options: Tablebase(FOLDERS)
    sys.path.insert(0, os.getcwd())
    import test  # python-chess's tests, from its checkout

    suite = unittest.defaultTestLoader.loadTestsFromTestCase(test.GaviotaTestCase)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() and not result.skipped else 1


if __name__ == "__main__":
    sys.exit(main())
