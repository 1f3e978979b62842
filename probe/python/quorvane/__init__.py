"""Quorvane depth-to-mate tablebases of three to five men, read as
python-chess reads the Gaviota tables.

>>> import quorvane
>>> with quorvane.open_tablebase("tables") as tablebase:
...     tablebase.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
19

DTM is in half-moves, positive when the side to move wins, negative when it
loses, 0 for a draw or a checkmated side to move; WDL is 1, 0 or -1.
"""
from ._quorvane import MissingTableError, Tablebase, __version__, open_tablebase

__all__ = ["MissingTableError", "Tablebase", "__version__", "open_tablebase"]
