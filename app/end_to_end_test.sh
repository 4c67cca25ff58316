#!/usr/bin/env bash
# Runs the built program as a user would: arguments, answers on standard input, a registry file
# of its own, and checks the files it leaves, what it says and its exit status.
#   end_to_end_test.sh path/to/selvane-import
set -u
source "$(dirname "$0")/end_to_end_lib.sh" "$1"

# ---------------------------------------------------------------------------------------------

fresh
printf 'Name,E-mail\r\nName A,a@x\r\nName B,b@y,Friend\r\n' >"$work/run/in.csv"
run in.csv book
expect_status 0 "two arguments"
expect_grouped_book "$work/run/book" 'Name A: a@x\r\nName B: b@y\t0\t\t\t\t\tFriend\r\nEND GROUP\r\n' \
  "two arguments"
expect_contains "$out" "情報"$'\n'"アドレス帳の変換を完了しました．"$'\n'"2 件のアドレスを追加しました．" \
  "completion message"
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
expect_contains "$out" "前のSelvaneアドレス帳は book.bak として保存しました．"$'\n'"1 件のアドレスを追加しました．" \
  "backup name"

# A source without a single entry changes nothing and says so: no book is created, an existing
# one is neither rewritten nor backed up.
printf 'Name,E-mail\r\nno address here\r\n' >"$work/run/none.csv"
cp "$work/run/book" "$work/before"
for target in book new-book; do
  run none.csv "$target"
  expect_status 2 "nothing found, $target"
  expect_contains "$out" "情報"$'\n'"インポートできるアドレスが見つかりませんでした．"$'\n'"アドレス帳は変更していません．" \
    "nothing found, $target"
  [ -z "$err" ] || fail "nothing found, $target: unexpected error output: $err"
done
cmp -s "$work/run/book" "$work/before" || fail "nothing found: the book was rewritten"
cmp -s "$work/run/book.bak" "$work/previous" || fail "nothing found: the backup was replaced"
[ ! -e "$work/run/new-book" ] || fail "nothing found: a new book was created"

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
# The answer came from a pipe, not typed: the prompt's line is ended for what follows.
[ "$(tail -c 3 "$work/err" | od -An -c | tr -d ' ')" = ']\n' ] ||
  fail "the prompt's line was not ended"

input=$'\n'
run in.csv
expect_status 0 "save dialog's default name"
expect_bytes "$work/data/AddressBook" 'A: a@x\r\n' "save dialog's default name"

input=""
run in.csv
expect_status 2 "save dialog cancelled"
[ -z "$out" ] || fail "save dialog cancelled: something was shown: $out"

# The Registry Editor's own export (version 5.00, UTF-16 LE with a byte-order mark), and a file
# in UTF-8 with a mark: the data folder's name comes out in the locale's character set.
mkdir -p "$work/データ"
for form in utf-16 utf-8; do
  rm -f "$work/データ/AddressBook"
  text=$(printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\r\n"rootPath"="%s"\r\n' \
    "$work/データ")
  if [ $form = utf-16 ]; then
    { printf '\xFF\xFE'; printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE; } >"$(registry_file)"
  else
    { printf '\xEF\xBB\xBF%s' "$text"; } >"$(registry_file)"
  fi
  input=$'\n'
  run in.csv
  expect_status 0 "registry export in $form"
  expect_bytes "$work/データ/AddressBook" 'A: a@x\r\n' "registry export in $form"
done
rm -f "$(registry_file)"

# No argument: a name without extension finds the .csv file; an unknown name is asked again.
rm -f "$(registry_file)"
input=$'nothing-here\nin\nnew-book\n'
run
expect_status 0 "open dialog"
expect_bytes "$work/run/new-book" 'A: a@x\r\n' "open dialog"
expect_contains "$err" "インポートするアドレス帳を選択" "open dialog title"
expect_contains "$err" "インポート可能なすべてのファイル  *.csv;*.ldif;*.adr;*.vcf;*.txt" \
  "open dialog filters with their patterns"
expect_contains "$err" "ネットスケープアドレス帳(*.ldif)  *.ldif" "open dialog filters"
expect_contains "$err" "$work/run/nothing-here" "open dialog: unknown file"

input=""
run
expect_status 2 "open dialog cancelled"
[ -z "$out" ] || fail "open dialog cancelled: something was shown"

# A registry file with a line that is no registry text: the run goes on without the data folder,
# and a note says which file and line could not be read.
printf 'REGEDIT4\n\n"rootPath"="%s"\n' "$work/data" >"$(registry_file)"
input=$'book-registry\n'
run in.csv
expect_status 0 "a registry file that cannot be read"
expect_bytes "$work/run/book-registry" 'A: a@x\r\n' "a registry file that cannot be read"
expect_contains "$err" "レジストリのファイル $(registry_file) の 3 行目を読めません．" \
  "a registry file that cannot be read: the note"
rm -f "$(registry_file)"

# ---- nothing to do, errors

fresh
printf 'A,a@x\r\n' >"$work/run/in.xls"
printf 'old\r\n' >"$work/run/book"
run in.xls book
expect_status 2 "unsupported format"
expect_contains "$err" "ｴﾗｰ"$'\n'"未サポートの形式です．" "unsupported format"
expect_bytes "$work/run/book" 'old\r\n' "unsupported format"

# With one argument the format is told before the book is asked for: no save dialog.
input=$'book\n'
run in.xls
expect_status 2 "unsupported format, one argument"
expect_contains "$err" "未サポートの形式です．" "unsupported format, one argument"
case "$err" in *"データを追加する"*) fail "unsupported format: the save dialog opened" ;; esac

# A source that cannot be opened, and too many arguments, say so and touch nothing.
for source in absent.csv . "dir name/absent.csv"; do
  run "$source" book
  expect_status 2 "source $source"
  [ "$err" = "Selvane-import"$'\n'"ﾌｧｲﾙ $source は開けません." ] ||
    fail "source $source: $err"
  [ -z "$out" ] || fail "source $source: shown on standard output: $out"
done
run absent.csv
expect_status 2 "absent source, one argument"
case "$err" in *"データを追加する"*) fail "absent source: the save dialog opened" ;; esac

run a b c
expect_status 2 "three arguments"
[ "$err" = "Selvane-import"$'\n'"引数が多すぎます．取り込むファイルと追加先のアドレス帳だけを指定してください．" ] ||
  fail "three arguments: $err"
expect_bytes "$work/run/book" 'old\r\n' "nothing to run"
expect_files "book in.xls " "nothing to run"

mkdir -p "$work/config/selvane-import"
printf 'REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\n"rootPath"=dword:00000001\n' \
  >"$(registry_file)"
printf 'A,a@x\r\n' >"$work/run/in.csv"
run in.csv book
expect_status 1 "rootPath of another type"
expect_contains "$err" "Selvane-import"$'\n'"'rootPath' のﾃﾞｰﾀ型が不正です." "rootPath of another type"
expect_bytes "$work/run/book" 'old\r\n' "rootPath of another type"
rm -f "$(registry_file)"

# A book held open by another process: nothing is written, and the program ends after the error
# without a word more.
if command -v flock >/dev/null; then
  flock "$work/run/book" sleep 5 &
  holder=$!
  sleep 0.5
  run in.csv book
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  expect_status 1 "book held open"
  expect_contains "$err" "ﾌｧｲﾙ book は開けません." "book held open"
  [ -z "$out" ] || fail "book held open: the window's text after the error: $out"
  expect_bytes "$work/run/book" 'old\r\n' "book held open"
  expect_files "book in.csv in.xls " "book held open"
fi

# ---- the book chosen: not the source, and an export only where the user says so

fresh
printf 'A,a@x\r\n' >"$work/run/in.csv"
ln "$work/run/in.csv" "$work/run/hard.csv"
ln -s in.csv "$work/run/link.csv"
# The source dropped twice, by any path that leads to it, or chosen again as the book.
for book in in.csv ./in.csv "$work/run/in.csv" link.csv hard.csv; do
  run in.csv "$book"
  expect_status 1 "the source as the book, $book"
  [ "$err" = "Selvane-import"$'\n'"取り込むファイルと追加先のアドレス帳が同じです．" ] ||
    fail "the source as the book, $book: $err"
done
input=$'in.csv\n'
run in.csv
expect_status 1 "the source chosen as the book"
expect_contains "$err" "取り込むファイルと追加先のアドレス帳が同じです．" "the source chosen as the book"
expect_bytes "$work/run/in.csv" 'A,a@x\r\n' "the source as the book"
expect_files "hard.csv in.csv link.csv " "the source as the book"

# Another export as the book: with no user at hand (the answers come from a pipe) it is taken,
# and a line on standard error says so.
printf 'B,b@x\r\n' >"$work/run/other.csv"
run in.csv other.csv
expect_status 0 "an export as the book, nobody to ask"
[ "$err" = "other.csv はアドレス帳ではなく取り込むファイルのようです．アドレス帳として書き換えます．" ] ||
  fail "an export as the book, nobody to ask: $err"
expect_bytes "$work/run/other.csv" 'A: a@x\r\nB,b@x\r\n' "an export as the book, nobody to ask"
# With a terminal the user is asked: No (and the end of input) writes nothing, Yes rewrites it.
if command -v script >/dev/null; then
  for answer in n "" y; do
    printf 'B,b@x\r\n' >"$work/run/other.TXT"
    rm -f "$work/run/other.bak"
    (cd "$work/run" && printf '%s' "${answer:+$answer$'\n'$'\n'}" |
      HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL=ja_JP.UTF-8 \
        script -qec "'$program' in.csv other.TXT" /dev/null >"$work/out" 2>&1)
    status=$?
    expect_contains "$(cat "$work/out")" \
      "other.TXT はアドレス帳ではなく取り込むファイルのようです．このファイルをアドレス帳として書き換えますか?" \
      "an export as the book, answered '$answer'"
    if [ "$answer" = y ]; then
      expect_status 0 "an export as the book, answered yes"
      expect_bytes "$work/run/other.TXT" 'A: a@x\r\nB,b@x\r\n' "an export as the book, answered yes"
      expect_bytes "$work/run/other.bak" 'B,b@x\r\n' "an export as the book, answered yes"
    else
      expect_status 2 "an export as the book, answered '$answer'"
      expect_bytes "$work/run/other.TXT" 'B,b@x\r\n' "an export as the book, answered '$answer'"
      [ ! -e "$work/run/other.bak" ] || fail "an export as the book, answered '$answer': a backup"
    fi
  done
fi

# ---- a CSV with a header row, read by its columns

fresh
# Outlook in Japanese, code page 932: every field quoted, the notes over two lines (CR LF inside
# the quotes). The header "姓","名","ミドル ネーム","会社","電子メール アドレス","電子メールの種類",
# "電子メール表示名","電子メール 2 アドレス","メモ"; then 山田 太郎 of 表参道商事 (表 is 95 5C) with
# two addresses and the notes 取引先 / "院長"の紹介 (院 is 89 40), 鈴木 花子 with the second
# address only, and 能登 without any.
printf '"\x90\xA9","\x96\xBC","\x83~\x83h\x83\x8B \x83l\x81[\x83\x80","\x89\xEF\x8E\xD0",' \
  >"$work/run/outlook.csv"
printf '"\x93d\x8Eq\x83\x81\x81[\x83\x8B \x83A\x83h\x83\x8C\x83X","\x93d\x8Eq\x83\x81\x81[\x83\x8B\x82\xCC\x8E\xED\x97\xDE",' \
  >>"$work/run/outlook.csv"
printf '"\x93d\x8Eq\x83\x81\x81[\x83\x8B\x95\\\x8E\xA6\x96\xBC","\x93d\x8Eq\x83\x81\x81[\x83\x8B 2 \x83A\x83h\x83\x8C\x83X","\x83\x81\x83\x82"\r\n' \
  >>"$work/run/outlook.csv"
printf '"\x8ER\x93c","\x91\xBE\x98Y","","\x95\\\x8EQ\x93\xB9\x8F\xA4\x8E\x96","taro@example.jp","SMTP",' \
  >>"$work/run/outlook.csv"
printf '"\x8ER\x93c \x91\xBE\x98Y (taro@example.jp)","taro@example.ne.jp","\x8E\xE6\x88\xF8\x90\xE6\r\n""\x89@\x92\xB7""\x82\xCC\x8F\xD0\x89\xEE"\r\n' \
  >>"$work/run/outlook.csv"
printf '"\x97\xE9\x96\xD8","\x89\xD4\x8Eq","","","","","","hanako@example.com",""\r\n' \
  >>"$work/run/outlook.csv"
printf '"\x94\\\x93o","","","","","","","",""\r\n' >>"$work/run/outlook.csv"
run outlook.csv book-outlook
expect_status 0 "Outlook's CSV"
outlook_notes='\t0\t\t\t\t\t\x8E\xE6\x88\xF8\x90\xE6\\n"\x89@\x92\xB7"\x82\xCC\x8F\xD0\x89\xEE'
expect_grouped_book "$work/run/book-outlook" \
  "\x8ER\x93c \x91\xBE\x98Y: taro@example.jp${outlook_notes}\r\n\x8ER\x93c \x91\xBE\x98Y: taro@example.ne.jp${outlook_notes}\r\n\x97\xE9\x96\xD8 \x89\xD4\x8Eq: hanako@example.com\r\nEND GROUP\r\n" \
  "Outlook's CSV"
expect_contains "$out" "3 件のアドレスを追加しました．" "Outlook's CSV: the count"

# Google Contacts: UTF-8 with a byte-order mark, two addresses in one value as they stand, the
# notes メモ〜 / 二行目 (〜 becomes 81 60), and a name made of the given and family names.
yamada_utf8=$'\xE5\xB1\xB1\xE7\x94\xB0'
taro_utf8=$'\xE5\xA4\xAA\xE9\x83\x8E'
printf '\xEF\xBB\xBFName,Given Name,Additional Name,Family Name,Yomi Name,Nickname,Notes,' \
  >"$work/run/google.csv"
printf 'Group Membership,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,E-mail 2 - Value\r\n' \
  >>"$work/run/google.csv"
printf '%s %s,%s,,%s,,,"\xE3\x83\xA1\xE3\x83\xA2\xE3\x80\x9C\r\n\xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE",' \
  "$yamada_utf8" "$taro_utf8" "$taro_utf8" "$yamada_utf8" >>"$work/run/google.csv"
printf '* My Contacts,* Home,taro@example.jp ::: taro2@example.jp,* Work,taro@example.com\r\n' \
  >>"$work/run/google.csv"
printf ',John,,Doe,,,,* My Contacts,* Home,john@example.com,,\r\n' >>"$work/run/google.csv"
run google.csv book-google
expect_status 0 "Google's CSV"
google_notes='\t0\t\t\t\t\t\x83\x81\x83\x82\x81\x60\\n\x93\xF1\x8Ds\x96\xDA'
expect_grouped_book "$work/run/book-google" \
  "\x8ER\x93c \x91\xBE\x98Y: taro@example.jp ::: taro2@example.jp${google_notes}\r\n\x8ER\x93c \x91\xBE\x98Y: taro@example.com${google_notes}\r\nJohn Doe: john@example.com\r\nEND GROUP\r\n" \
  "Google's CSV"
expect_contains "$out" "UTF-8 から変換しました．" "Google's CSV: converted"

# Thunderbird's tab-separated export, a .txt file.
printf 'First Name\tLast Name\tDisplay Name\tNickname\tPrimary Email\tSecondary Email\tNotes\t\r\n' \
  >"$work/run/thunderbird.txt"
printf 'Taro\tYamada\tTaro Yamada\t\ttaro@example.jp\t\t"He said ""hi""\r\nbye"\t\r\n' \
  >>"$work/run/thunderbird.txt"
run thunderbird.txt book-thunderbird
expect_status 0 "Thunderbird's tab-separated text"
expect_bytes "$work/run/book-thunderbird" \
  'Taro Yamada: taro@example.jp\t0\t\t\t\t\tHe said "hi"\\nbye\r\n' \
  "Thunderbird's tab-separated text"

# ---- the locale

fresh
printf 'Name A,\x89\x40\r\n' >"$work/run/in.csv"  # 89 40: a kanji whose second byte is "@"
locale=ja_JP.UTF-8 run in.csv jp
expect_status 2 "double-byte locale"
[ ! -e "$work/run/jp" ] || fail "double-byte locale: the kanji's second byte was taken for an at sign"
locale=C run in.csv c
expect_bytes "$work/run/c" 'Name A: \x89\x40\r\n' "single-byte locale"
expect_contains "$out" "アドレス帳の変換を完了しました．" "texts in UTF-8 in the C locale"
locale=ja_JP.SJIS run in.csv sj
expect_contains "$out" "$(printf '\x8F\xEE\x95\xF1')" "texts as they stand in a Shift-JIS locale"

# ---- file names in the locale's character set
# A period in a folder name, and kanji whose last byte is a code page 932 lead byte (連絡先 ends
# in 88 in UTF-8; 表 is 95 5C in Shift_JIS): the backup goes beside the book, an unrelated
# "Selvane.bak" in the parent folder stays untouched, and the source's extension is found.

renrakusaki_utf8=$'\xE9\x80\xA3\xE7\xB5\xA1\xE5\x85\x88'
renrakusaki_sjis=$'\x98\x41\x97\x8D\x90\xE6\x95\x5C'
for case in ja_JP.UTF-8:$renrakusaki_utf8 C.UTF-8:$renrakusaki_utf8 ja_JP.SJIS:$renrakusaki_sjis; do
  locale=${case%%:*}
  word=${case#*:}
  fresh
  mkdir "$work/run/Selvane.$word"
  printf 'P\r\n' >"$work/run/Selvane.$word/AddressBook"
  printf 'UNRELATED\n' >"$work/run/Selvane.bak"
  printf 'A,a@x\r\n' >"$work/run/$word.csv"
  run "$word.csv" "Selvane.$word/AddressBook"
  expect_status 0 "names in $locale"
  expect_bytes "$work/run/Selvane.$word/AddressBook" 'A: a@x\r\nP\r\n' "names in $locale: the book"
  expect_bytes "$work/run/Selvane.$word/AddressBook.bak" 'P\r\n' "names in $locale: the backup"
  expect_bytes "$work/run/Selvane.bak" 'UNRELATED\n' "names in $locale: the unrelated file"
  expect_contains "$out" " AddressBook.bak " "names in $locale: the backup's name"
done
unset locale

# ---- sources in other character sets
# 山田 is E5 B1 B1 E7 94 B0 in UTF-8 and 8E 52 93 63 in code page 932.

fresh
yamada=$'\xE5\xB1\xB1\xE7\x94\xB0'
printf '\xEF\xBB\xBFName,E-mail\n%s,yamada@x\n' "$yamada" >"$work/run/bom.csv"
run bom.csv book-bom
expect_status 0 "UTF-8 with a mark"
expect_bytes "$work/run/book-bom" '\x8E\x52\x93\x63: yamada@x\r\n' "UTF-8 with a mark"
expect_contains "$out" "UTF-8 から変換しました．" "UTF-8 with a mark: the completion message"

{ printf '\xFF\xFE'; printf '%s,yamada@x\r\nB,b@y,\xE3\x80\x9C\r\n' "$yamada" |
  iconv -f UTF-8 -t UTF-16LE; } >"$work/run/utf16.csv"
run utf16.csv book-utf16
expect_status 0 "UTF-16 LE"
expect_grouped_book "$work/run/book-utf16" \
  '\x8E\x52\x93\x63: yamada@x\r\nB: b@y\t0\t\t\t\t\t\x81\x60\r\nEND GROUP\r\n' "UTF-16 LE"

# A phone's vCard 4.0: UTF-8 without a mark, LF line ends.
printf 'BEGIN:VCARD\nVERSION:4.0\nFN:%s\nEMAIL:yamada@x\nEND:VCARD\n' "$yamada" >"$work/run/phone.vcf"
run phone.vcf book-hint
expect_status 0 "unmarked UTF-8, input not a terminal"
expect_bytes "$work/run/book-hint" '\xE5\xB1\xB1\xE7\x94\xB0: yamada@x\r\n' \
  "unmarked UTF-8, input not a terminal: bytes as they stand"
expect_contains "$err" "--charset=utf-8" "unmarked UTF-8: the hint"
[ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] || fail "the hint is one line: $err"
run --charset=utf-8 phone.vcf book-option
expect_status 0 "--charset=utf-8"
expect_bytes "$work/run/book-option" '\x8E\x52\x93\x63: yamada@x\r\n' "--charset=utf-8"
[ -z "$err" ] || fail "--charset=utf-8: unexpected error output: $err"
run --charset=latin-9 phone.vcf book-unknown
expect_status 1 "an unknown character set"
expect_contains "$err" "文字ｺｰﾄﾞ latin-9 には対応していません." "an unknown character set"
[ ! -e "$work/run/book-unknown" ] || fail "an unknown character set: a book was written"

# With a terminal the user is asked (script(1) gives the program one).
if command -v script >/dev/null; then
  for answer in y n; do
    (cd "$work/run" && printf '%s\n\n' "$answer" |
      HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL=ja_JP.UTF-8 \
        script -qec "'$program' phone.vcf book-asked-$answer" /dev/null >"$work/out" 2>&1)
    status=$?
    expect_status 0 "the question answered $answer"
    expect_contains "$(cat "$work/out")" "UTF-8 で書かれているようです" "the question asked"
  done
  expect_bytes "$work/run/book-asked-y" '\x8E\x52\x93\x63: yamada@x\r\n' "the question answered yes"
  expect_bytes "$work/run/book-asked-n" '\xE5\xB1\xB1\xE7\x94\xB0: yamada@x\r\n' \
    "the question answered no"
fi

# A run that lasts over half a second shows how far it has read, on one line of a terminal's
# standard error, erased before anything else is shown; where standard error is no terminal,
# nothing. The source comes through a pipe that stays open for a second, so that the run lasts at
# least that long however fast the machine is.
slow_source() {
  rm -f "$work/run/slow.csv"
  mkfifo "$work/run/slow.csv"
  { printf 'A,a@x\r\n'; sleep 1; printf 'B,b@y\r\n'; } >"$work/run/slow.csv" &
}
if command -v mkfifo >/dev/null; then
  slow_source
  run slow.csv book-slow-piped
  wait
  expect_status 0 "a slow run, standard error not a terminal"
  [ -z "$err" ] || fail "a slow run, standard error not a terminal: $err"
  if command -v script >/dev/null; then
    slow_source
    (cd "$work/run" && printf '\n' | HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
      LC_ALL=ja_JP.UTF-8 script -qec "'$program' slow.csv book-slow" /dev/null >"$work/out" 2>&1)
    status=$?
    wait
    expect_status 0 "a slow run on a terminal"
    expect_grouped_book "$work/run/book-slow" 'A: a@x\r\nB: b@y\r\nEND GROUP\r\n' \
      "a slow run on a terminal"
    shown=$(cat "$work/out")
    line=$'\rアドレス帳を変換しています\.\.\. [0-9]+%'
    erased=$'^\r +\r情報\r?\nアドレス帳の変換を完了しました．'
    [[ $shown =~ $line ]] || fail "a slow run on a terminal: no progress line: $shown"
    [[ ${shown##*%} =~ $erased ]] ||
      fail "a slow run on a terminal: the line was not erased first: $(printf '%s' "$shown" | od -c | head)"
  fi
fi

# Android's vCard 2.1: quoted-printable UTF-8 behind CHARSET=UTF-8.
printf 'BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0\r\nEMAIL;HOME:yamada@x\r\nEND:VCARD\r\n' \
  >"$work/run/android.vcf"
run --charset=utf-8 android.vcf book-android
expect_status 0 "Android vCard"
expect_bytes "$work/run/book-android" '\x8E\x52\x93\x63: yamada@x\r\n' "Android vCard"

# A code page 932 source: no question, no hint, every byte as it stands.
printf '\x95\x5C,a@x\r\n\x8E\x52\x93\x63,b@y,\x8E\x52\r\n' >"$work/run/sjis.csv"
run sjis.csv book-sjis
expect_status 0 "code page 932"
expect_grouped_book "$work/run/book-sjis" \
  '\x95\x5C: a@x\r\n\x8E\x52\x93\x63: b@y\t0\t\t\t\t\t\x8E\x52\r\nEND GROUP\r\n' "code page 932"
[ -z "$err" ] || fail "code page 932: unexpected error output: $err"

# ---- what a run left out: --skip-existing and --dry-run
# The same export imported twice: the second run says how many of its addresses the book has;
# with --skip-existing a third run adds nothing and ends as "nothing found", writing nothing.
fresh
printf 'Name A,a@x\r\nName B,B@y\r\n' >"$work/run/in.csv"
run in.csv book
expect_status 0 "first import"
run in.csv book
expect_status 0 "second import"
expect_contains "$out" "2 件のアドレスを追加しました．"$'\n'"そのうち 2 件は前のアドレス帳にもあるアドレスです．" \
  "second import"
# The folder's files, hidden ones included, with their times and contents.
listing() { (cd "$work/run" && ls -lA --time-style=full-iso && sha256sum ./*); }
listing >"$work/before"
run --skip-existing in.csv book
expect_status 2 "third import, --skip-existing"
expect_contains "$out" "アドレス帳は変更していません．"$'\n'"2 件は既にあるアドレスのため追加しませんでした．" \
  "third import, --skip-existing"
listing | cmp -s - "$work/before" || fail "--skip-existing, nothing to add: the folder changed"

# Repeats inside one source and letter case: only the first of them is added.
printf 'Name C,c@z\r\nName A again,A@X\r\nName C again,C@Z,notes\r\n' >"$work/run/more.csv"
cp "$work/run/book" "$work/previous"
run more.csv --skip-existing book
expect_status 0 "--skip-existing"
{ printf 'Name C: c@z\r\n'; cat "$work/previous"; } | cmp -s - "$work/run/book" ||
  fail "--skip-existing: the book is not the new entry, then the previous book"
expect_contains "$out" "1 件のアドレスを追加しました．"$'\n'"2 件は既にあるアドレスのため追加しませんでした．" \
  "--skip-existing"

# A dry run prints what the group would hold, in the locale's character set, and leaves the
# folder and the registry file byte for byte as they were: no book, no backup, no lock file.
printf '\x8ER\x93\x63,yamada@x\r\nName D,d@w,\x94\xF5\x8D\x6C\r\nName A,a@x\r\n' >"$work/run/dry.csv"
{ listing; stat -c %y "$work/run"; } >"$work/before"
cp "$(registry_file)" "$work/registry-before"
run --dry-run dry.csv book
expect_status 0 "--dry-run"
[ "$out" = $'山田: yamada@x\nName D: d@w\t0\t\t\t\t\t備考\nName A: a@x\n情報\n試しに読みました．\nアドレス帳は変更していません．\n3 件のアドレスを追加できます．\nそのうち 1 件は前のアドレス帳にもあるアドレスです．' ] ||
  fail "--dry-run: printed $out"
{ listing; stat -c %y "$work/run"; } | cmp -s - "$work/before" || fail "--dry-run: the folder changed"
cmp -s "$(registry_file)" "$work/registry-before" || fail "--dry-run: the registry file changed"
run --dry-run --skip-existing in.csv book
expect_status 2 "--dry-run, nothing to add"
expect_contains "$out" "2 件は既にあるアドレスのため追加しませんでした．" "--dry-run, nothing to add"
# A first run with --dry-run creates no registry file either.
fresh
printf 'A,a@x\r\n' >"$work/run/in.csv"
run --dry-run in.csv book
expect_status 0 "--dry-run, first start"
[ ! -e "$(registry_file)" ] || fail "--dry-run: a registry file was created"
expect_files "in.csv " "--dry-run, first start"

# A phone's export of contacts without any e-mail address says why it found nothing.
printf 'BEGIN:VCARD\nVERSION:3.0\nFN:Taro\nTEL:090-0000-0000\nEND:VCARD\nBEGIN:VCARD\nFN:Hanako\nEND:VCARD\n' \
  >"$work/run/phone.vcf"
run phone.vcf phone-book
expect_status 2 "contacts without an address"
expect_contains "$out" "アドレス帳は変更していません．"$'\n'"メールアドレスのない連絡先 2 件は取り込んでいません．" \
  "contacts without an address"

# ---- command-line habits

fresh
run --version
expect_status 0 "--version"
expect_contains "$out" "selvane-import" "--version"
# --help speaks the locale's language, in the terminal's character set: the first line exactly.
sjis_usage=$'\x8Eg\x82\xA2\x95\xFB: selvane-import [--charset=\x95\xB6\x8E\x9A\x83R\x81[\x83h] [--skip-existing] [--dry-run] '
sjis_usage+=$'[\x8E\xE6\x82\xE8\x8D\x9E\x82\xDE\x83t\x83@\x83C\x83\x8B [\x83A\x83h\x83\x8C\x83X\x92\xA0]]'
for case in \
  "ja_JP.UTF-8|使い方: selvane-import [--charset=文字コード] [--skip-existing] [--dry-run] [取り込むファイル [アドレス帳]]" \
  "ja_JP.SJIS|$sjis_usage" \
  "ja|使い方: selvane-import [--charset=文字コード] [--skip-existing] [--dry-run] [取り込むファイル [アドレス帳]]" \
  "C|Usage: selvane-import [--charset=NAME] [--skip-existing] [--dry-run] [SOURCE [ADDRESSBOOK]]" \
  "en_US.UTF-8|Usage: selvane-import [--charset=NAME] [--skip-existing] [--dry-run] [SOURCE [ADDRESSBOOK]]"; do
  locale=${case%%|*} run --help
  expect_status 0 "--help in ${case%%|*}"
  cmp -s <(head -n 1 "$work/out") <(printf '%s\n' "${case#*|}") ||
    fail "--help in ${case%%|*}: first line $(head -n 1 "$work/out" | od -An -c | head -c 300)"
  cp "$work/out" "$work/usage-${case%%|*}"
done
# The whole Japanese text is the same in both character sets, with no character lost.
iconv -f UTF-8 -t CP932 "$work/usage-ja_JP.UTF-8" | cmp -s - "$work/usage-ja_JP.SJIS" ||
  fail "--help: the UTF-8 and Shift-JIS texts differ"
! grep -q '?' "$work/usage-ja_JP.UTF-8" || fail "--help: a character did not convert"
expect_contains "$(cat "$work/usage-ja_JP.UTF-8")" "man selvane-import" "--help: the manual page"
expect_contains "$(cat "$work/usage-C")" "man selvane-import" "--help: the manual page"
run --help ""
expect_status 0 "--help with an empty argument"
expect_contains "$out" "使い方:" "--help with an empty argument"
printf 'A,a@x\r\n' >"$work/run/--help"
run --help
expect_status 2 "a file named --help"
[ -z "$out" ] || fail "a file named --help: usage shown"

# Output that has gone away neither ends the run nor changes its status. The reader of the pipe
# is gone before the program writes; a closed standard error is the same.
fresh
printf 'A,a@x\r\n' >"$work/run/in.csv"
(cd "$work/run" && { sleep 0.3; HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL=C.UTF-8 \
  "$program" in.csv piped </dev/null; } | true; exit "${PIPESTATUS[0]}")
status=$?
expect_status 0 "standard output gone"
expect_bytes "$work/run/piped" 'A: a@x\r\n' "standard output gone"
(cd "$work/run" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$program" in.xls book \
  </dev/null >&- 2>&-)
status=$?
expect_status 2 "standard output and error closed"

finish
