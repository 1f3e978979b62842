#!/usr/bin/env bash
# The Python package as its users install it: `pip install .` from the
# source tree (Debian's setuptools and pybind11, nothing downloaded) into
# a scratch folder, then the module's tests run against that install, and
# the one `cmake --install` puts under a prefix imported the same way.
#   python_package.sh SOURCE_DIR BUILD_DIR TABLES SCRATCH
set -euo pipefail
source=$1 build=$2 tables=$3 scratch=$4
python=/usr/bin/python3
rm -rf "$scratch"; mkdir -p "$scratch"
# The version every part must carry: the library header's.
version=$(sed -n 's/^#define QUORVANE_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$source/probe/include/quorvane/tb.h" | paste -sd.)
# pip builds in a copy, so that the source tree gets no build folders.
mkdir -p "$scratch/src"
cp -r "$source/probe" "$source/prepares" "$source/index" "$source/engine" "$source/docs" \
  "$source/pyproject.toml" "$source/setup.py" "$source/LICENSE" "$scratch/src/"
(cd "$scratch/src" && "$python" -m pip install --quiet --no-build-isolation --no-deps --no-index \
  --target "$scratch/site" .)
for f in quorvane/__init__.py quorvane/__init__.pyi quorvane/py.typed; do
  [ -f "$scratch/site/$f" ] || { echo "pip did not install $f"; exit 1; }
done
# The tests of the module, on the installed package (not the build's).
cd "$scratch"
PYTHONPATH=$scratch/site QUORVANE_RUN_DIR=$tables "$python" -m pytest -q -p no:cacheprovider "$source/tests/python"
got=$(PYTHONPATH=$scratch/site "$python" -c 'import quorvane; print(quorvane.__file__.startswith("'"$scratch"'/site"), quorvane.__version__)')
[ "$got" = "True $version" ] || { echo "pip install: '$got'"; exit 1; }
echo "pip install: $got"
# cmake --install puts the same package under the prefix.
cmake --install "$build" --prefix "$scratch/prefix" --component python >/dev/null
site=$(ls -d "$scratch"/prefix/lib*/python3*/dist-packages)
got=$(cd / && PYTHONPATH=$site "$python" -c 'import quorvane
tb = quorvane.open_tablebase("'"$tables"'")
print(quorvane.__version__, tb.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"))')
[ "$got" = "$version 19" ] || { echo "cmake --install: '$got'"; exit 1; }
echo "cmake --install: $got"
