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
  printf '%s' "${sources[$format]}" >"$work/run/in.${format%%-*}"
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
      exec "$program" "in.${format%%-*}" AddressBook >"$work/out" 2>"$work/err" <<<y)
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
    case "$name" in AddressBook | AddressBook.bak | "in.${format%%-*}") ;; *) rest+="$name " ;; esac
  done
  printf '%s' "$rest"
}

# The state after a run that was let finish: $1 describes the case.
check_finished() {
  local what=$1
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
    check_previous "$what" finished
  elif [ "$status" -eq 2 ]; then
    # The source was not found: nothing converted, as for a missing source.
    check_previous "$what" finished
  else
    fail "$what: exit status $status"
  fi
  expect_nothing_left "$what"
}

# Nothing is left beside the book, but where a removal failed: a temporary file or the lock file
# may stay then, and the next run removes it.
expect_nothing_left() {
  local what=$1 left
  left=$(others)
  [ -z "$left" ] && return
  if [[ "$what" == *" unlink #"* ]] &&
    [[ "$left" =~ ^(\.AddressBook\.([0-9]+-[0-9]+\.tmp|lock)\ )+$ ]]; then
    (cd "$work/run" && exec "$program" "in.${format%%-*}" AddressBook >/dev/null 2>&1 <<<y) ||
      fail "$what: the next run failed"
    left=$(others)
    [ -z "$left" ] || fail "$what: the next run left $left"
  else
    fail "$what: left beside the book: $left"
  fi
}

# The book is the previous one (or, without one, none). After a run that failed, the .bak is
# the older one; after a killed run it may also be the previous book, or gone.
check_previous() {
  local what=$1 finished=${2:-}
  content "$work/run/AddressBook"
  if [ -n "${no_book:-}" ]; then
    [ "$bytes" = absent ] || fail "$what: a book after a failure"
    content "$work/run/AddressBook.bak"
    [ "$bytes" = absent ] || fail "$what: a .bak without a previous book"
    return
  fi
  [ "$bytes" = "$old" ] || fail "$what: the previous book is not under its name"
  content "$work/run/AddressBook.bak"
  if [ -n "$finished" ]; then
    [ "$bytes" = "$older" ] || fail "$what: the older .bak did not stay: $bytes"
  else
    [ "$bytes" = absent ] || [ "$bytes" = "$older" ] || [ "$bytes" = "$old" ] ||
      fail "$what: the .bak holds something else"
  fi
}

# The state after a run killed at a call: the previous book or the complete new one. A kill
# between the new book's naming and its swap may leave that one file, for the owner alone, and a
# kill while the book is held its lock file; the next run removes both.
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
    [ "$name" != .AddressBook.lock ] || continue
    [[ "$name" =~ ^\.AddressBook\.[0-9]+-[0-9]+\.tmp$ ]] || fail "$what: left beside the book: $name"
    [ "$(stat -c %a "$work/run/$name")" = "$mode" ] || fail "$what: $name has another mode"
  done
  stale=$((stale + 1))
  (cd "$work/run" && exec "$program" "in.${format%%-*}" AddressBook >/dev/null 2>&1 <<<y) ||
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
          # A signal is no error of the file: every call it interrupts is made again.
          if [ "$action" = EINTR ]; then
            [ "$status" -eq 0 ] ||
              fail "$scenario $function #$n EINTR: an interrupted call is an error: $err"
          fi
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

# A source in UTF-8 with a byte-order mark: a look at it that fails is the run's failure, never
# a reading of its bytes as they stand.
sources[csv-utf8]=$'\xEF\xBB\xBFName A,a@x\r\n'
format=csv-utf8
scenario="UTF-8 source"
sweep "EIO"
format=csv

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

# ---- A book that is a symbolic link (into a synchronised folder, say): whatever call fails, the
# link stays a link, and the book it names is the previous one or the new one.
format=csv
mkdir -p "$work/sync"
linked_runs() {
  local function count n what
  while read -r function count; do
    for ((n = 1; n <= count; n++)); do
      what="linked book $function #$n EIO"
      printf '%s' "$old" >"$work/sync/AddressBook"
      rm -f "$work/sync/AddressBook.bak" "$work/run/AddressBook" "$work/run/AddressBook.bak"
      ln -s "$work/sync/AddressBook" "$work/run/AddressBook"
      printf '%s' "${sources[csv]}" >"$work/run/in.csv"
      (cd "$work/run" && export LD_PRELOAD="$library" SELVANE_FAULTS="$function:$n:EIO" &&
        exec "$program" in.csv AddressBook >/dev/null 2>"$work/err" <<<y)
      status=$?
      runs=$((runs + 1))
      [ -L "$work/run/AddressBook" ] || fail "$what: the link was replaced (status $status)"
      content "$work/sync/AddressBook"
      if [ "$status" -eq 0 ]; then
        [ "$bytes" = "$new" ] || fail "$what: exit 0 without the new book behind the link"
      else
        [ "$bytes" = "$old" ] || fail "$what: a failed run changed the book behind the link"
      fi
    done
  done
}
call_counts >/dev/null  # $new, the book of one entry and the previous book
rm -f "$work/run/AddressBook" "$work/run/AddressBook.bak"
ln -s "$work/sync/AddressBook" "$work/run/AddressBook"
printf '%s' "$old" >"$work/sync/AddressBook"
rm -f "$work/counts"
(cd "$work/run" && SELVANE_FAULT_COUNTS="$work/counts" LD_PRELOAD="$library" \
  "$program" in.csv AddressBook >/dev/null 2>&1 <<<y)
linked_runs < <(grep -E '^(lstat|readlink|stat) ' "$work/counts")
rm -f "$work/run/AddressBook"

# ---- The registry file, written by a run that adds the Selvane key: every call that fails
# leaves it as it was or with the key added, behind its symbolic link, and nothing beside it.
format=csv
registry="$work/config/selvane-import/registry.reg"
registry_before=$(cat "$registry")
mkdir -p "$work/dotfiles"
registry_runs() {
  local function count n action
  while read -r function count; do
    for ((n = 1; n <= count; n++)); do
      for action in EIO EINTR kill-before; do
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n' >"$work/dotfiles/registry.reg"
        chmod 640 "$work/dotfiles/registry.reg"
        rm -f "$registry"
        ln -s "$work/dotfiles/registry.reg" "$registry"
        convert "$function:$n:$action"
        local what="registry $function #$n $action"
        [ -L "$registry" ] || fail "$what: the registry file's link was replaced"
        content "$work/dotfiles/registry.reg"
        case "$bytes" in
          $'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n') ;;
          $'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\n')
            [ "$(stat -c %a "$work/dotfiles/registry.reg")" = 640 ] ||
              fail "$what: the registry file lost its mode" ;;
          *) fail "$what: the registry file holds: $bytes" ;;
        esac
        [ "$action" != EINTR ] || [[ "$bytes" == *Marrowtek* ]] ||
          fail "$what: an interrupted call kept the key from being added"
        local left
        left=$(ls -A "$work/dotfiles" "$work/config/selvane-import" | grep -v -e '^registry.reg$' -e '^$' -e ':$' || true)
        if [ -n "$left" ] && [ "$action" != kill-before ]; then
          fail "$what: left beside the registry file: $left"
        fi
        rm -f "$work/dotfiles"/.registry.reg.*.tmp
      done
    done
  done
}
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n' >"$work/dotfiles/registry.reg"
rm -f "$registry" "$work/counts"
ln -s "$work/dotfiles/registry.reg" "$registry"
prepare
(cd "$work/run" && SELVANE_FAULT_COUNTS="$work/counts" LD_PRELOAD="$library" \
  "$program" in.csv AddressBook >/dev/null 2>&1 <<<y)
grep -q Marrowtek "$work/dotfiles/registry.reg" || fail "registry: the key was not added"
# The first calls of each kind, among which are those of the registry's write.
registry_runs < <(awk '$2 > 0 && $1 ~ /^(open|read|write|fsync|close|lstat|stat|fstat|rename|linkat|fchmod|fchown|readlink|opendir)$/ { print $1, ($2 < 4 ? $2 : 4) }' "$work/counts")
rm -f "$registry"
printf '%s' "$registry_before" >"$registry"

# ---- A source that is no file on a disk: a pipe with a writer is read once, by the look and the
# reader together; a source that never ends stops with the memory message.
format=csv
prepare
rm -f "$work/run/in.csv"
mkfifo "$work/run/in.csv"
(printf '%s' "${sources[csv]}" >"$work/run/in.csv") &
writer=$!
(cd "$work/run" && timeout 60 "$program" in.csv AddressBook >/dev/null 2>"$work/err" </dev/null)
status=$?
runs=$((runs + 1))
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
[ "$status" -eq 0 ] || fail "a pipe as the source: exit status $status: $(cat "$work/err")"
content "$work/run/AddressBook"
[ "$bytes" = "$new" ] || fail "a pipe as the source: the book holds $bytes"
rm -f "$work/run/in.csv"
ln -s /dev/zero "$work/run/in.csv"
(cd "$work/run" && timeout 60 "$program" in.csv AddressBook >/dev/null 2>"$work/err" </dev/null)
status=$?
runs=$((runs + 1))
[ "$status" -eq 1 ] && grep -q 'ﾒﾓﾘが足りません' "$work/err" ||
  fail "an endless source: exit status $status: $(head -c 300 "$work/err")"
rm -f "$work/run/in.csv"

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
# The second run says that it waits, after a second of it.
ended_or_waits() { ! kill -0 "$1" 2>/dev/null || grep -q "AddressBook を使い終わる" "$2"; }
if wait_for stopped "$first"; then
  (cd "$work/run" && exec "$program" second.csv AddressBook >"$work/second.out" 2>&1 </dev/null) &
  second=$!
  wait_for ended_or_waits "$second" "$work/second.out" ||
    fail "two runs: the second neither ends nor waits"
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
