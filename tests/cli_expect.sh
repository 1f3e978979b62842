# Helpers of the command-line tests, sourced after `cd` into the scratch
# folder. EXPECT_TIMEOUT (seconds, default 120) bounds each command.
failures=0 passed=0
# expect NAME STATUS REGEX COMMAND...: the command's status and a line of its output
expect() {
  local name=$1 status=$2 regex=$3; shift 3
  local out got
  out=$(timeout "${EXPECT_TIMEOUT:-120}" "$@" 2>&1 </dev/null); got=$?
  if [ "$got" != "$status" ] || ! grep -Eq -- "$regex" <<<"$out"; then
    echo "FAIL $name: status $got (expected $status), output:"; echo "$out" | head -20
    failures=$((failures + 1))
  else
    echo "ok   $name"; passed=$((passed + 1))
  fi
}
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then echo "ok   $name"; passed=$((passed + 1)); else echo "FAIL $name"; failures=$((failures + 1)); fi
}
