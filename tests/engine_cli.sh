#!/usr/bin/env bash
# The engine's command and quorvane-tb on its files, as a user runs them:
# materials built from their names (and what their captures lead to), bad
# names and folders refused with one line, probe, line, stats, check and
# verify --syzygy answering from the files, and compact copies of them.
#   engine_cli.sh QUORVANE QUORVANE_TB SCRATCH [SYZYGY_DIR]
set -u
qv=$1 tb=$2 scratch=$3 syzygy=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"; mkdir -p "$scratch"; cd "$scratch"
EXPECT_TIMEOUT=600
source "$here/cli_expect.sh"

mkdir built
expect build 0 'longest mate, White to move: 40 moves \(8/2R5/8/8/7k/3K4/8/4n3 w' \
  bash -c "cd built && '$qv' --threads 2 KRKN KQKR"
mkdir one; cp built/KK.qtb built/KQK.qtb built/KRK.qtb one/
expect one-thread 0 'KQKR: ' bash -c "cd one && '$qv' --threads 1 KQKR"
expect same-bytes-any-threads 0 '^same$' bash -c "cmp one/KQKR.qtb built/KQKR.qtb && echo same"
expect built-first 0 '^KK.qtb KNK.qtb KQK.qtb KQKR.qtb KRK.qtb KRKN.qtb$' bash -c "cd built && echo *.qtb"
expect log 0 'KQKR: .* positions' cat built/quorvane.log
expect build-again-reads 0 'Read KRKN from KRKN.qtb' bash -c "cd built && '$qv' KRKN"

for bad in KQKQRBN:'more than five men' KXK:"unknown piece 'X'" KKK:'exactly two kings' QKK:'king first'; do
  expect "bad-name-${bad%%:*}" 2 "${bad#*:}" "$qv" "${bad%%:*}"
done
expect men-6 2 'men needs 3, 4 or 5' "$qv" --men 6
mkdir corrupt; cp built/KRK.qtb built/KK.qtb corrupt/; head -c 300 built/KRK.qtb >corrupt/KRK.qtb
expect corrupt-prerequisite 1 'cannot read "KRK.qtb": "KRK.qtb" is corrupt' bash -c "cd corrupt && '$qv' KRKR"
expect nothing-half-written 0 '^KK.qtb KRK.qtb$' bash -c "cd corrupt && echo *.qtb"
# A write that fails while the next material is solved stops the run with
# its reason, and what was written before it stays.
mkdir late late/KRK.qtb.part
expect write-fails-later 1 'cannot create "KRK.qtb.part": File exists' bash -c "cd late && '$qv' --threads 2 KQKR"
expect written-before-stays 0 '^KK.qtb$' bash -c "cd late && echo *.qtb"
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  mkdir readonly; chmod 555 readonly
  expect read-only-folder 1 'cannot create "KK.qtb(.part)?": Permission denied' \
    setpriv --reuid=65534 --regid=65534 --clear-groups bash -c "cd readonly && '$qv' KQK"
fi

expect probe 0 'KRKN, White to move: White mates in 40' "$tb" probe --tables built "8/2R5/8/8/7k/3K4/8/4n3 w"
expect probe-swapped 0 'KNKR, Black to move: Black mates in 40' "$tb" probe --tables built "4N3/8/3k4/7K/8/8/2r5/8 b"
expect line 0 ' 40\. R[a-h1-8]*#$' "$tb" line --tables built "8/2R5/8/8/7k/3K4/8/4n3 w"
expect stats 0 'KRKN, White to move: .* longest mate 40' "$tb" stats --tables built --out charts KRKN
expect check 0 'KQKR  model check: 5242880 cells checked, 0 wrong' "$tb" check --tables built --threads 2 KQKR
# Compact copies: probes answer from them as from the full files; a table
# of five men keeps one side to move, which the tools that read a table
# whole refuse. (KNNNK is built in a folder of its own: verify --syzygy
# below takes every file of built, and the Syzygy tables here are of up to
# four men.)
expect compact-needs-out 2 'compact needs --out DIR' "$tb" compact --tables built
expect compact-not-in-place 1 'must be another folder' "$tb" compact --tables built --out built
expect compact-empty 1 'no engine file \(NAME.qtb\) in one/none' bash -c "mkdir -p one/none && '$tb' compact --tables one/none --out small"
expect compact-unknown 1 'no engine file \(NAME.qtb\) of KPK' "$tb" compact --tables built --out small KPK
expect compact 0 '^6 tables: [0-9]+ -> [0-9]+ bytes in small$' "$tb" compact --tables built --out small --level 9
expect compact-four-men-whole 0 'KRKN  both sides kept' "$tb" compact --tables built --out small KRKN
mkdir five
expect build-knnnk 0 'KNNNK: ' bash -c "cd five && '$qv' --threads 2 KNNNK"
expect compact-kept 0 'KNNK  both sides kept.*KNNNK (White|Black) to move kept' bash -c "'$tb' compact --tables five --out small5 --level 9 | tr '\n' ' '"
expect compact-same-bytes-any-threads 0 '^same$' bash -c "'$tb' compact --tables five --out small5b --level 9 --threads 1 KNNNK >/dev/null && cmp small5b/KNNNK.qtb small5/KNNNK.qtb && echo same"
knnnk=("N7/8/8/8/8/2k5/1N6/K1N5 w" "N7/8/8/8/8/2k5/1N6/K1N5 b" "8/8/8/3k4/8/8/8/KNNN4 w" "8/8/8/3k4/8/8/8/KNNN4 b")
expect probe-compact 0 '^same$' bash -c "diff <('$tb' probe --tables five \"\${@}\") <('$tb' probe --tables small5 \"\${@}\") && echo same" - "${knnnk[@]}"
expect probe-compact-mates 0 'KNNNK, Black to move: White mates in' "$tb" probe --tables small5 "${knnnk[1]}"
expect line-compact 0 '^same$' bash -c "diff <('$tb' line --tables five '${knnnk[1]}') <('$tb' line --tables small5 '${knnnk[1]}') && echo same"
expect compact-not-read-whole 1 '"small5/KNNNK.qtb" is a compact table' "$tb" stats --tables small5 --out charts KNNNK
if [ -n "$syzygy" ] && [ -d "$syzygy" ]; then
  expect verify-syzygy 0 'KRKN  against Syzygy: [0-9]+ positions compared \(both sides, both colourings\), 0 differ, 0 not probed' \
    "$tb" verify --tables built --syzygy "$syzygy" --threads 2
else
  echo "skip verify-syzygy: no Syzygy tables given"
fi
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
