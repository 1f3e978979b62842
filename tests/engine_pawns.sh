#!/usr/bin/env bash
# The engine's pawns, as a user meets them: every material of three and four
# men built in full chess (quorvane --men 4), then each table with pawns
# exactly equal to Gaviota's (en passant and all four promotions included),
# of the same win, draw or loss as Syzygy's, and recomputed one move deep by
# the model check; probe, line and stats answer from the files.
#   engine_pawns.sh QUORVANE QUORVANE_TB SCRATCH GAVIOTA_DIR SYZYGY_DIR
# A Gaviota or Syzygy folder that is absent (or "") skips its comparison.
set -u
qv=$1 tb=$2 scratch=$3 gaviota=${4:-} syzygy=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"; mkdir -p "$scratch"; cd "$scratch"
EXPECT_TIMEOUT=1200
source "$here/cli_expect.sh"
pawns="KPK KPPK KQPK KRPK KBPK KNPK KPKP KQKP KRKP KBKP KNKP"

mkdir all
# The 35 and the bare kings' table a capture leads to.
expect men-4 0 '^36 materials built' bash -c "cd all && '$qv' --threads 2 --men 4"
mkdir one; cp all/KPK.qtb all/KQK.qtb all/KRK.qtb all/KBK.qtb all/KNK.qtb all/KK.qtb one/
expect kpkp-one-thread 0 'KPKP: ' bash -c "cd one && '$qv' --threads 1 KPKP"
expect same-bytes-any-threads 0 '^same$' bash -c "cmp one/KPKP.qtb all/KPKP.qtb && echo same"
# Every table but KNKP's read from files: its captures that promote (the
# pawn taking the knight on the first rank: KQK) find theirs all the same.
mkdir again; cp all/*.qtb again/; rm again/KNKP.qtb
expect rebuilt-among-files 0 '^1 materials built' bash -c "cd again && '$qv' --threads 2 KPKN"
expect rebuilt-same-bytes 0 '^same$' bash -c "cmp again/KNKP.qtb all/KNKP.qtb && echo same"

# 8/8/8/8/1p6/8/P6k/K7 b: a draw, as a2-a4 is met by bxa3.
expect probe-en-passant-draw 0 'KPKP, Black to move: Draw' "$tb" probe --tables all "8/8/8/8/1p6/8/P6k/K7 b"
expect probe-swapped 0 'KPKP, White to move: Draw' "$tb" probe --tables all "k7/p6K/8/1P6/8/8/8/8 w"
# A FEN's en-passant square: the capture is one of the moves (c2-c4 b4xc3).
expect probe-ep-square-draw 0 'KPKP, Black to move: Draw' "$tb" probe --tables all "8/8/8/8/1pP5/8/7k/K7 b - c3 0 1"
expect probe-ep-square-none 0 'KPKP, Black to move: White mates in 15' "$tb" probe --tables all "8/8/8/8/1pP5/8/7k/K7 b - - 0 1"
expect probe-ep-square-mate 0 'KPKP, Black to move: Black mates in 10$' "$tb" probe --tables all "8/8/7k/8/1pP5/7K/8/8 b - c3 0 1"
expect line-ep-first 0 '^1\.\.\. bxc3 .* 10\. K[a-h1-8]* Q[a-h1-8]*#$' "$tb" line --tables all "8/8/7k/8/1pP5/7K/8/8 b - c3 0 1"
mkdir nokpk; cp all/KPKP.qtb nokpk/
expect probe-ep-capture-table-missing 0 "Black's chances unknown: KPK not found" \
  "$tb" probe --tables nokpk "8/8/7k/8/1pP5/7K/8/8 b - c3 0 1"
expect line-promotes 0 ' 33\. Q[a-h1-8]*#$' "$tb" line --tables all "2K5/k7/7p/8/8/8/6P1/8 w"
expect stats 0 'KPKP, White to move: .* longest mate 33' "$tb" stats --tables all --out charts KPKP
for m in $pawns; do
  expect "check-$m" 0 "^$m +model check: [0-9]+ cells checked, 0 wrong" "$tb" check --tables all --threads 2 "$m"
done
if [ -n "$gaviota" ] && [ -f "$gaviota/kpkp.gtb.cp4" ]; then
  for m in KPK KPKP KQKP KRKP KBKP KNKP; do
    expect "gaviota-$m" 0 "^$m +against Gaviota: [0-9]+ positions compared .*, 0 differ, 0 not probed" \
      "$tb" verify --tables all --gaviota "$gaviota" --threads 2 "$m"
  done
else
  echo "skip gaviota: no Gaviota tables given"
fi
if [ -n "$syzygy" ] && [ -f "$syzygy/KPvKP.rtbw" ]; then
  for m in $pawns; do
    expect "syzygy-$m" 0 "^$m +against Syzygy: [0-9]+ positions compared .*, 0 differ, 0 not probed" \
      "$tb" verify --tables all --syzygy "$syzygy" --threads 2 "$m"
  done
else
  echo "skip syzygy: no Syzygy tables given"
fi
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
