#!/usr/bin/env bash
# Runs a test program of the Windows build under Wine: wine_run.sh WINE PROGRAM [ARGUMENT...].
# On a busy machine Wine now and then fails to start the program at all: it ends at once, in
# failure, before the program has written a byte (a test program writes its framework's first
# line before anything else). Such a start is tried once more; any other outcome, the program's
# own failures included, is passed on as it is.
wine=$1
shift
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2; do
  "$wine" "$@" >"$output" 2>"$errors"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$output" ]; then
    break
  fi
  [ "$attempt" -eq 1 ] && echo "wine_run: Wine did not start the program; once more" >&2
done
cat "$output"
cat "$errors" >&2
exit "$status"
