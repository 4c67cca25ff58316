#!/usr/bin/env bash
# Runs the Linux program with one libc file call made to fail, or the process killed, at every
# call of a conversion in turn (tools/faults/file_faults.cpp, preloaded), and checks what a user
# would find: the book is the previous one or the complete new one, with its mode; the .bak is
# right; no file is left beside them; a failure shows a message and a non-zero status, a success
# exits 0. Then two runs into one book at once, one held in the middle of its run.
#   fault_sweep.sh path/to/selvane-import path/to/libselvane_file_faults.so
set -u
program=$(realpath "$1")
library=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
runs=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
  [ "$failures" -lt 20 ] || { echo "too many failures" >&2; exit 1; }
}

# One entry per source, so that no dated group header makes two runs differ.
declare -A sources=(
  [csv]=$'Name A,a@x\r\n'
  [ldif]=$'dn: cn=Name A,mail=a@x\r\n'
  [txt]=$'Name A\r\n\x93\x64\x8E\x71\xD2\xB0\xD9 \xB1\xC4\xDE\xDA\xBD :\r\na@x\r\n'
  [vcf]=$'BEGIN:VCARD\r\nFN:Name A\r\nEMAIL:a@x\r\nEND:VCARD\r\n'
  [adr]=$'a@x\tName A\r\n'
)
old=$'old 1\r\nold 2\r\n'
older=$'older\r\n'

mkdir -p "$work/config/selvane-import" "$work/home" "$work/run"
# The registry holds Selvane's key already, so that no run needs to write it.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\n' \
  >"$work/config/selvane-import/registry.reg"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL=C
shopt -s dotglob nullglob
# Thousands of runs: the checks below use the shell's own commands where they can. The files
# made here are for their owner alone; the program runs with the usual umask 022.
umask 077

content() {  # the bytes of file $1 in $bytes, or "absent"
  bytes=absent
  [ -e "$1" ] && IFS= read -r -d '' bytes <"$1"
}

# The run folder for the next run: the source, and unless $no_book is set the book (mode 0600)
# and an older backup.
prepare() {
  local name
  for name in "$work/run"/*; do
    case "${name##*/}" in AddressBook | AddressBook.bak) ;; *) rm -f "$name" ;; esac
  done
  printf '%s' "${sources[$format]}" >"$work/run/in.$format"
  if [ -z "${no_book:-}" ]; then
    printf '%s' "$old" >"$work/run/AddressBook"
    printf '%s' "$older" >"$work/run/AddressBook.bak"
  else
    rm -f "$work/run/AddressBook" "$work/run/AddressBook.bak"
  fi
}

# Runs the conversion with the faults $1 (and the environment settings $extra and $counting);
# sets $status and $err.
convert() {
  prepare
  {
    (cd "$work/run" && umask 022 &&
      export LD_PRELOAD="$library" SELVANE_FAULTS="$1" ${extra:-} ${counting:-} &&
      exec "$program" "in.$format" AddressBook >"$work/out" 2>"$work/err" <<<y)
    status=$?
  } 2>/dev/null  # not the shell's word on a killed run
  err=absent
  [ -s "$work/err" ] && IFS= read -r -d '' err <"$work/err"
  runs=$((runs + 1))
}

# The new book has the previous book's mode 0600; a book left with another one is set back for
# the next run.
expect_private_book() {
  local mode
  mode=$(stat -c %a "$work/run/AddressBook")
  if [ "$mode" != 600 ]; then
    fail "$1: the new book has mode $mode"
    chmod 600 "$work/run/AddressBook"
  fi
}

# The names in the run folder other than the book, its backup and the source.
others() {
  local name rest=""
  for name in "$work/run"/*; do
    name=${name##*/}
    case "$name" in AddressBook | AddressBook.bak | "in.$format") ;; *) rest+="$name " ;; esac
  done
  printf '%s' "$rest"
}

# The state after a run that was let finish: $1 describes the case.
check_finished() {
  local what=$1 left
  left=$(others)
  [ -z "$left" ] || fail "$what: left beside the book: $left"
  if [ "$status" -eq 0 ]; then
    content "$work/run/AddressBook"
    [ "$bytes" = "$new" ] || fail "$what: exit 0 without the new book"
    if [ -z "${no_book:-}" ]; then
      content "$work/run/AddressBook.bak"
      [ "$bytes" = "$old" ] || fail "$what: exit 0, the .bak is not the previous book"
      expect_private_book "$what"
    fi
  elif [ "$status" -eq 1 ]; then
    [ "$err" != absent ] || fail "$what: status 1 without a message"
    check_previous "$what"
  elif [ "$status" -eq 2 ]; then
    # The source was not found: nothing converted, as for a missing source.
    check_previous "$what"
  else
    fail "$what: exit status $status"
  fi
}

# The book is the previous one (or, without one, none); the .bak is the older one, the previous
# book, or gone.
check_previous() {
  local what=$1
  content "$work/run/AddressBook"
  if [ -n "${no_book:-}" ]; then
    [ "$bytes" = absent ] || fail "$what: a book after a failure"
    content "$work/run/AddressBook.bak"
    [ "$bytes" = absent ] || fail "$what: a .bak without a previous book"
    return
  fi
  [ "$bytes" = "$old" ] || fail "$what: the previous book is not under its name"
  content "$work/run/AddressBook.bak"
  [ "$bytes" = absent ] || [ "$bytes" = "$older" ] || [ "$bytes" = "$old" ] ||
    fail "$what: the .bak holds something else"
}

# The state after a run killed at a call: the previous book or the complete new one. A kill
# between the new book's naming and its swap may leave that one file, for the owner alone;
# the next run removes it.
check_killed() {
  local what=$1
  if [ "$status" -ne 137 ]; then
    check_finished "$what (not killed)"
    return
  fi
  content "$work/run/AddressBook"
  if [ "$bytes" = "$new" ]; then
    if [ -z "${no_book:-}" ]; then
      content "$work/run/AddressBook.bak"
      [ "$bytes" = "$old" ] || fail "$what: the new book without the previous one as .bak"
      expect_private_book "$what"
    fi
  else
    check_previous "$what"
  fi
  local left name
  left=$(others)
  [ -z "$left" ] && return
  # It has the mode the book would have: the previous book's, or a new file's.
  local mode=600
  [ -z "${no_book:-}" ] || mode=644
  for name in $left; do
    [[ "$name" =~ ^\.AddressBook\.[0-9]+-[0-9]+\.tmp$ ]] || fail "$what: left beside the book: $name"
    [ "$(stat -c %a "$work/run/$name")" = "$mode" ] || fail "$what: $name has another mode"
  done
  stale=$((stale + 1))
  (cd "$work/run" && exec "$program" "in.$format" AddressBook >/dev/null 2>&1 <<<y) ||
    fail "$what: the next run failed"
  left=$(others)
  [ -z "$left" ] || fail "$what: the next run left $left"
}

# "function count" for every function that the conversion calls; the new book in $new.
call_counts() {
  rm -f "$work/counts"
  counting="SELVANE_FAULT_COUNTS=$work/counts" convert ""
  [ "$status" -eq 0 ] || fail "$format: the run without faults failed: $err"
  content "$work/run/AddressBook"
  new=$bytes
  while read -r function count; do
    [ "$count" -gt 0 ] && printf '%s %s\n' "$function" "$count"
  done <"$work/counts"
}

sweep() {  # $1: "kills", the errors to give, or both
  local function count n action
  call_counts >"$work/list"
  while read -r function count; do
    for ((n = 1; n <= count; n++)); do
      if [[ $1 == *E* ]]; then
        for action in $1; do
          [ "$action" != kills ] || continue
          convert "$function:$n:$action"
          check_finished "$scenario $function #$n $action"
          case "$function:$action" in
            open:EINTR | read:EINTR | write:EINTR | fsync:EINTR | flock:EINTR)
              [ "$status" -eq 0 ] ||
                fail "$scenario $function #$n EINTR: an interrupted call is an error: $err" ;;
          esac
        done
        if [ "$function" = write ]; then
          convert "write:$n:short"
          check_finished "$scenario write #$n short"
          [ "$status" -eq 0 ] || fail "$scenario write #$n short: a short write is an error"
        fi
      fi
      if [[ $1 == *kills* ]]; then
        for action in kill-before kill-after; do
          convert "$function:$n:$action"
          check_killed "$scenario $function #$n $action"
        done
      fi
    done
  done <"$work/list"
}

# Every error on every call for one format; the others, which differ only in the reading of
# the source, with the two errors that differ most: one that ends the run, one that must not.
stale=0
format=csv
scenario=".csv"
sweep "EIO ENOSPC EACCES EINTR EAGAIN kills"
for format in ldif txt vcf adr; do
  scenario=".$format"
  sweep "EIO EINTR kills"
done
format=csv
scenario="new book"
no_book=1 sweep "EIO ENOSPC EINTR kills"
scenario="no O_TMPFILE"
extra=SELVANE_FAULT_NO_TMPFILE=1 sweep "EIO kills"
extra=""

# Without hard links, when neither the new book nor the previous one can take the book's name,
# the message says where the previous book is.
format=csv
convert "link:1:EPERM,rename:1:EIO,rename:2:EIO"
[ "$status" -eq 1 ] || fail "a failed way back: exit status $status"
case "$err" in *"$work/run/AddressBook.bak"*) ;; *) fail "a failed way back: no path in: $err" ;; esac
content "$work/run/AddressBook"
[ "$bytes" = absent ] || fail "a failed way back: a book under its name"
content "$work/run/AddressBook.bak"
[ "$bytes" = "$old" ] || fail "a failed way back: the previous book is not where the message says"

# ---- Two runs into one book at once: the first is stopped before it writes its new book, when
# it has read the previous one (no run here writes anything before: the registry has the key);
# the second starts meanwhile. Both may succeed only with each one's entry in the book.
format=csv
prepare
printf 'Name B,b@y\r\n' >"$work/run/second.csv"
(cd "$work/run" && export LD_PRELOAD="$library" SELVANE_FAULTS="write:1:stop-before" &&
  exec "$program" in.csv AddressBook >"$work/first.out" 2>&1 </dev/null) &
first=$!
# Waits up to a minute for a condition, checked every 50 ms.
wait_for() {
  local i
  for ((i = 0; i < 1200; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
stopped() { [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = T ]; }
ended_or_waits() { ! kill -0 "$1" 2>/dev/null || grep -q -- "-> FLOCK .* $1 " /proc/locks; }
if wait_for stopped "$first"; then
  (cd "$work/run" && exec "$program" second.csv AddressBook >"$work/second.out" 2>&1 </dev/null) &
  second=$!
  wait_for ended_or_waits "$second" || fail "two runs: the second neither ends nor waits"
  kill -CONT "$first"
  wait "$first"
  first_status=$?
  wait "$second"
  second_status=$?
  content "$work/run/AddressBook"
  if [ "$first_status" -eq 0 ] && [ "$second_status" -eq 0 ]; then
    [ "$bytes" = $'Name B: b@y\r\nName A: a@x\r\n'"$old" ] ||
      fail "two runs: both exit 0 but the book holds: $bytes"
  else
    fail "two runs: exit statuses $first_status and $second_status: $(cat "$work"/*.out)"
  fi
else
  kill -9 "$first" 2>/dev/null
  fail "two runs: the first run did not stop"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures fault sweep check(s) failed in $runs runs" >&2
  exit 1
fi
echo "All fault sweep checks passed: $runs runs, $stale killed between naming and swap."
