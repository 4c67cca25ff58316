#!/usr/bin/env bash
# Runs the built program as a user would: arguments, answers on standard input, a registry file
# of its own, and checks the files it leaves, what it says and its exit status.
#   end_to_end_test.sh path/to/selvane-import
set -u
program=$(realpath "$1")
failures=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs the program in $work/run with a fresh home; the answers come from $input.
#   run [arguments...]   sets $status, $out, $err
input=""
run() {
  (cd "$work/run" && printf '%s' "$input" |
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL="${locale:-ja_JP.UTF-8}" \
      "$program" "$@" >"$work/out" 2>"$work/err")
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  input=""
}

fresh() {
  rm -rf "$work/run" "$work/home" "$work/config"
  mkdir -p "$work/run" "$work/home"
}

expect_status() { [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1"; }

# The file holds exactly the bytes (printf format).
expect_bytes() {
  local file=$1 format=$2 what=$3
  if ! cmp -s "$file" <(printf "$format"); then
    fail "$what: $file holds $(od -An -c "$file" 2>/dev/null | tr -s ' ' | head -c 300)"
  fi
}

expect_contains() {
  case "$1" in *"$2"*) ;; *) fail "$3: expected to find '$2' in: $1" ;; esac
}

# A book's first line is the dated group header.
expect_group_header() {
  head -c 26 "$1" | grep -Eq '^GROUP Import[0-9]{12}'$'\r$' || fail "$2: no group header in $1"
}

rest_of() { tail -c +27 "$1"; }

registry_file() { echo "$work/config/selvane-import/registry.reg"; }

# ---------------------------------------------------------------------------------------------

fresh
printf 'Name,E-mail\r\nName A,a@x\r\nName B,b@y,Friend\r\n' >"$work/run/in.csv"
run in.csv book
expect_status 0 "two arguments"
expect_group_header "$work/run/book" "two arguments"
expect_bytes <(rest_of "$work/run/book") 'Name A: a@x\r\nName B: b@y\t0\t\t\t\t\tFriend\r\nEND GROUP\r\n' \
  "two arguments"
expect_contains "$out" "情報"$'\n'"アドレス帳の変換を完了しました．" "completion message"
[ -z "$err" ] || fail "two arguments: unexpected error output: $err"
[ ! -e "$work/run/book.bak" ] || fail "two arguments: a backup without a previous book"
grep -q '^\[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\]$' "$(registry_file)" ||
  fail "the Selvane key was not created"

# An existing book is kept as .bak and follows the new lines.
printf 'Name C,c@z\r\n' >"$work/run/in.csv"
cp "$work/run/book" "$work/previous"
run in.csv book
expect_status 0 "existing book"
cmp -s "$work/run/book.bak" "$work/previous" || fail "existing book: the backup is not the previous book"
{ printf 'Name C: c@z\r\n'; cat "$work/previous"; } >"$work/expected"
cmp -s "$work/run/book" "$work/expected" || fail "existing book: new lines, then the previous book"
expect_contains "$out" "前のSelvaneアドレス帳は book.bak として保存しました．" "backup name"

# An empty argument is skipped.
run "" in.csv "" book2
expect_status 0 "empty arguments"
expect_bytes "$work/run/book2" 'Name C: c@z\r\n' "empty arguments"

# ---- dialogs on standard input

fresh
printf 'A,a@x\r\n' >"$work/run/in.csv"
mkdir -p "$work/config/selvane-import" "$work/data"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\n"rootPath"="%s"\n' \
  "$work/data" >"$(registry_file)"
input=$'mybook\n'
run in.csv
expect_status 0 "save dialog in the data folder"
expect_bytes "$work/data/mybook" 'A: a@x\r\n' "save dialog in the data folder"
expect_contains "$err" "データを追加するSelvaneアドレス帳を選択" "save dialog title"

input=$'\n'
run in.csv
expect_status 0 "save dialog's default name"
expect_bytes "$work/data/AddressBook" 'A: a@x\r\n' "save dialog's default name"

input=""
run in.csv
expect_status 2 "save dialog cancelled"
[ -z "$out" ] || fail "save dialog cancelled: something was shown: $out"

# No argument: a name without extension finds the .csv file; an unknown name is asked again.
rm -f "$(registry_file)"
input=$'nothing-here\nin\nnew-book\n'
run
expect_status 0 "open dialog"
expect_bytes "$work/run/new-book" 'A: a@x\r\n' "open dialog"
expect_contains "$err" "インポートするアドレス帳を選択" "open dialog title"
expect_contains "$err" "ネットスケープアドレス帳(*.ldif)" "open dialog filters"
expect_contains "$err" "$work/run/nothing-here" "open dialog: unknown file"

input=""
run
expect_status 2 "open dialog cancelled"
[ -z "$out" ] || fail "open dialog cancelled: something was shown"

# ---- nothing to do, errors

fresh
printf 'A,a@x\r\n' >"$work/run/in.xls"
printf 'old\r\n' >"$work/run/book"
run in.xls book
expect_status 2 "unsupported format"
expect_contains "$err" "ｴﾗｰ"$'\n'"未サポートの形式です．" "unsupported format"
expect_bytes "$work/run/book" 'old\r\n' "unsupported format"

run absent.csv book
expect_status 2 "absent source"
[ -z "$out$err" ] || fail "absent source: something was shown"

run a b c
expect_status 2 "three arguments"

mkdir -p "$work/config/selvane-import"
printf 'REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\n"rootPath"=dword:00000001\n' \
  >"$(registry_file)"
printf 'A,a@x\r\n' >"$work/run/in.csv"
run in.csv book
expect_status 1 "rootPath of another type"
expect_contains "$err" "Selvane-import"$'\n'"'rootPath' のﾃﾞｰﾀ型が不正です." "rootPath of another type"
expect_bytes "$work/run/book" 'old\r\n' "rootPath of another type"
rm -f "$(registry_file)"

# A book held open by another process: nothing is written and the window stays.
if command -v flock >/dev/null; then
  flock "$work/run/book" sleep 5 &
  holder=$!
  sleep 0.5
  run in.csv book
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  expect_status 1 "book held open"
  expect_contains "$err" "ﾌｧｲﾙ book は開けません." "book held open"
  expect_contains "$out" "アドレス帳を変換しています..." "the window after an error"
  expect_bytes "$work/run/book" 'old\r\n' "book held open"
  [ "$(ls -A "$work/run" | sort | tr '\n' ' ')" = "book in.csv in.xls " ] ||
    fail "book held open: files left: $(ls -A "$work/run")"
fi

# ---- the locale

fresh
printf 'Name A,\x89\x40\r\n' >"$work/run/in.csv"  # 89 40: a kanji whose second byte is "@"
locale=ja_JP.UTF-8 run in.csv jp
expect_bytes "$work/run/jp" '' "double-byte locale"
locale=C run in.csv c
expect_bytes "$work/run/c" 'Name A: \x89\x40\r\n' "single-byte locale"
expect_contains "$out" "アドレス帳の変換を完了しました．" "texts in UTF-8 in the C locale"
locale=ja_JP.SJIS run in.csv sj
expect_contains "$out" "$(printf '\x8F\xEE\x95\xF1')" "texts as they stand in a Shift-JIS locale"

# ---- command-line habits

fresh
run --version
expect_status 0 "--version"
expect_contains "$out" "selvane-import" "--version"
run --help
expect_status 0 "--help"
expect_contains "$out" "Usage:" "--help"
printf 'A,a@x\r\n' >"$work/run/--help"
run --help
expect_status 2 "a file named --help"
[ -z "$out" ] || fail "a file named --help: usage shown"

if [ "$failures" -gt 0 ]; then
  echo "$failures end-to-end check(s) failed" >&2
  exit 1
fi
echo "All end-to-end checks passed."
