"""The extension module of the Python package: the probing library's own
sources compiled into it (pyproject.toml holds the rest)."""
import glob
import re

from pybind11.setup_helpers import Pybind11Extension
from setuptools import setup

library = sorted(glob.glob("probe/*.cpp"))
# The objects the library shares with the generator (CMake's quorvane_base_objects).
shared = ["prepares/board.cpp", "prepares/numbering.cpp", "prepares/files.cpp", "index/index.cpp",
          "engine/material.cpp", "engine/numbering.cpp", "engine/cellorder.cpp"]

# The library's version, as its header names it.
with open("probe/include/quorvane/tb.h") as header:
    parts = dict(re.findall(r"^#define QUORVANE_VERSION_(MAJOR|MINOR|PATCH) (\d+)$", header.read(), re.M))

setup(
    version="{MAJOR}.{MINOR}.{PATCH}".format(**parts),
    ext_modules=[
        Pybind11Extension(
            "quorvane._quorvane",
            ["probe/python/module.cpp"] + library + shared,
            include_dirs=[".", "probe/include"],
            libraries=["zstd"],
            cxx_std=20,
            extra_compile_args=["-O2", "-fvisibility=hidden"],
        )
    ],
)
