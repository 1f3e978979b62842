#!/usr/bin/env bash
# The companion command against hostile folders and options: each case gives
# its exit status and one message, and writes nothing where it should not.
#   hostile_cli.sh QUORVANE_TB TABLES SCRATCH
set -u
tb=$1 tables=$2 scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"; mkdir -p "$scratch"; cd "$scratch"
source "$here/cli_expect.sh"

# stats --out
echo text >plain
expect out-is-a-file 1 'cannot create the folder "plain/x"' "$tb" stats --tables "$tables" --out plain/x KQK
expect out-empty 1 '--out needs a folder name' "$tb" stats --tables "$tables" --out "" KQK
expect out-dev-full 1 'cannot create the folder "/dev/full"' "$tb" stats --tables "$tables" --out /dev/full KQK
mkdir -p svgdir/KQK.svg
expect svg-is-a-folder 1 'cannot write "svgdir/KQK.svg": Is a directory' "$tb" stats --tables "$tables" --out svgdir KQK
mkdir -p linked; echo keep >linked/target.txt; ln -s target.txt linked/index.html
expect html-is-a-link 0 'charts and overview written to linked/index.html' "$tb" stats --tables "$tables" --out linked KQK
check link-target-untouched grep -qx keep linked/target.txt
check link-replaced-by-file test -f linked/index.html -a ! -L linked/index.html
mkdir -p readonly; chmod 555 readonly
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  expect read-only-out 1 'cannot create "readonly/KQK.svg.part": Permission denied|cannot create "readonly/KQK.svg": Permission denied' \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$tb" stats --tables "$tables" --out readonly KQK
elif [ "$(id -u)" -ne 0 ]; then
  expect read-only-out 1 'Permission denied' "$tb" stats --tables "$tables" --out readonly KQK
else
  echo "SKIPPED read-only-out: running as root without setpriv"
fi

# check --threads
expect threads-not-a-number 2 '--threads needs a whole number of 1 or more, not "4x"' "$tb" check --tables "$tables" --threads 4x KQK
expect threads-zero 2 '--threads needs a whole number' "$tb" check --tables "$tables" --threads 0 KQK
expect threads-huge 0 '--threads 99999999999 is more than the [0-9]+ hardware threads; using [0-9]+' \
  "$tb" check --tables "$tables" --threads 99999999999 KQK
expect threads-past-64-bits 2 '--threads needs a whole number' "$tb" check --tables "$tables" --threads 99999999999999999999999 KQK

# tables that are no tables
mkdir -p five; head -c 29568 /dev/zero | tr '\0' '\5' >five/KQK.FTW; cp five/KQK.FTW five/KQK.FTB
expect line-depth-does-not-fall 1 'corrupt table KQK: .* is scored mate in 5' "$tb" line --tables five "k7/8/8/8/8/8/8/K5Q1 w"
mkdir -p high; head -c 29568 /dev/zero | tr '\0' '\310' >high/KQK.FTW; cp "$tables/KQK.FTB" high/
expect probe-cell-200 1 'corrupt table "high/KQK.FTW" at offset 0 \(byte 200 is no cell code; 29568 such bytes\)' \
  "$tb" probe --tables high "8/8/8/5k2/8/8/1Q6/K7 w"
expect check-counts-out-of-range 1 'KQK   model check: [0-9]+ cells checked, [0-9]+ wrong, 29568 out of range' \
  "$tb" check --tables high KQK
mkdir -p fifo; mkfifo fifo/KQK.FTW
expect table-is-a-fifo 1 'cannot open "fifo/KQK.FTW": not a regular file' "$tb" probe --tables fifo "8/8/8/5k2/8/8/1Q6/K7 w"

# answers that cannot be written, positions that are none
for command in "probe 8/8/8/5k2/8/8/1Q6/K7_w" "line 8/8/8/5k2/8/8/1Q6/K7_w" "stats --out charts KQK" "check KQK"; do
  set -- $command
  sub=$1; shift
  args=("${@//_/ }")
  out=$("$tb" "$sub" --tables "$tables" "${args[@]}" 2>&1 >/dev/full); got=$?
  check "$sub-to-dev-full-fails" test "$got" = 1 -a -n "$(grep "cannot write the answer" <<<"$out")"
done
expect probe-two-white-kings 1 'one king each' "$tb" probe --tables "$tables" "8/8/8/8/8/8/8/KK5k w"
expect probe-no-black-king 1 'one king each' "$tb" probe --tables "$tables" "8/8/8/8/8/8/8/K7 w"
expect probe-two-digits 1 'two digits in a row' "$tb" probe --tables "$tables" "44/8/8/8/8/8/8/K6k w"
expect probe-no-side 1 'side to move is missing' "$tb" probe --tables "$tables" "8/8/8/8/8/8/8/K6k"
expect probe-trailing-junk 1 'more than six fields' "$tb" probe --tables "$tables" "8/8/8/8/8/8/8/K6k w - - 0 1 x"
expect probe-counter-not-a-number 1 'counters must be whole numbers' "$tb" probe --tables "$tables" "8/8/8/8/8/8/8/K6k w - - a 1"
mkdir -p long; cp "$tables/KQKR.FTW" long/KQK.FTW; cp "$tables/KQK.FTB" long/
expect probe-table-too-long 1 'table file "long/KQK.FTW" is too long' "$tb" probe --tables long "8/8/8/5k2/8/8/1Q6/K7 w"
# A folder its reader may not list reads as no folder at all only for root.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  mkdir -p locked; cp "$tables/KQK.FTW" "$tables/KQK.FTB" locked/; chmod 000 locked; chmod 755 .
  expect folder-unreadable 1 'cannot read the table folder "locked": Permission denied' \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$tb" probe --tables locked "8/8/8/5k2/8/8/1Q6/K7 w"
  chmod 755 locked
elif [ "$(id -u)" != 0 ]; then
  mkdir -p locked; chmod 000 locked
  expect folder-unreadable 1 'cannot read the table folder "locked": Permission denied' \
    "$tb" probe --tables locked "8/8/8/5k2/8/8/1Q6/K7 w"
  chmod 755 locked
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
