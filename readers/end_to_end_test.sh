#!/usr/bin/env bash
# Runs the built program on sources of each line-based format (.ldif, .txt, .vcf, .adr) and on a
# spreadsheet's CSV as a user would, and checks the address book it writes byte for byte, the
# nickname question of .adr files, and what a source that cannot be opened leaves behind.
#   end_to_end_test.sh path/to/selvane-import
set -u
source "$(dirname "$0")/../app/end_to_end_lib.sh" "$1"

notes='\t0\t\t\t\t\t'
nl='\\n'  # the two characters backslash and n of the notes
label_full='\x93\x64\x8E\x71\x83\x81\x81\x5B\x83\x8B\x20\x83\x41\x83\x68\x83\x8C\x83\x58\x20\x3A'
label_half='\x93\x64\x8E\x71\xD2\xB0\xD9\x20\xB1\xC4\xDE\xDA\xBD\x20\x3A'
question="情報"$'\n'"ニックネームを名前欄に付加しますか?"

# ---- each format

fresh
printf 'version: 1\r\ndn: cn=Name A,mail=a@x\r\ncn: Name A\r\nmail: a@x\r\n\r\n' >"$work/run/in.ldif"
printf 'dn: cn=Name B,o=Org,mail=b@y\r\nmail: b@y\r\n' >>"$work/run/in.ldif"
run in.ldif book
expect_status 0 ".ldif"
expect_grouped_book "$work/run/book" 'Name A: a@x\r\nName B,o=Org: b@y\r\nEND GROUP\r\n' ".ldif"
expect_contains "$out" "アドレス帳の変換を完了しました．" ".ldif"
[ -z "$err" ] || fail ".ldif: unexpected error output: $err"

fresh
printf "Name A\r\n${label_full}\r\n  a@x\t\r\nb@y\r\n\r\nName B\r\n${label_half}\r\nc@z\r\nPhone 1\r\n" \
  >"$work/run/in.txt"
run in.txt book
expect_status 0 ".txt"
expect_grouped_book "$work/run/book" 'Name A: a@x\r\nName A: b@y\r\nName B: c@z\r\nEND GROUP\r\n' ".txt"

fresh
printf 'BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Taro\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo\r\n' \
  >"$work/run/in.vcf"
printf 'EMAIL;INTERNET:a@x\r\nEND:VCARD\r\nbegin:vcard\r\nemail:b@y\r\nend:vcard\r\n' \
  >>"$work/run/in.vcf"
run in.vcf book
expect_status 0 ".vcf"
expect_grouped_book "$work/run/book" "Taro: a@x${notes}one${nl}two\r\nNoName: b@y\r\nEND GROUP\r\n" \
  ".vcf"

# One entry is not grouped, and the previous book follows it.
printf 'old\r\n' >"$work/run/book1"
printf 'BEGIN:VCARD\r\nFN:Hanako\r\nEMAIL:h@x\r\nEND:VCARD\r\n' >"$work/run/one.Vcf"
run one.Vcf book1
expect_status 0 ".Vcf"
expect_bytes "$work/run/book1" 'Hanako: h@x\r\nold\r\n' ".Vcf"
expect_bytes "$work/run/book1.bak" 'old\r\n' ".Vcf"

# Letter case of the extension does not count: each upper-case source gives what its lower-case
# copy gave.
fresh
printf 'dn: cn=A,mail=a@x\r\n' >"$work/run/in.ldif"
printf "A\r\n${label_full}\r\na@x\r\n" >"$work/run/in.txt"
printf 'BEGIN:VCARD\r\nEMAIL:a@x\r\nEND:VCARD\r\n' >"$work/run/in.vcf"
printf 'a@x\tA\r\n' >"$work/run/in.adr"
for extension in ldif txt vcf adr; do
  upper=IN.$(echo "$extension" | tr 'a-z' 'A-Z')
  cp "$work/run/in.$extension" "$work/run/$upper"
  run "in.$extension" "book-$extension"
  run "$upper" "book-$upper"
  expect_status 0 "$upper"
  [ -s "$work/run/book-$upper" ] && cmp -s "$work/run/book-$extension" "$work/run/book-$upper" ||
    fail "$upper: not read as in.$extension"
done

# ---- LDIF as Thunderbird writes it: LF line ends, names that are not ASCII in base64 of their
# UTF-8, long lines folded, a mailing list and a contact without an address among the contacts

fresh
b64() { printf '%s' "$1" | base64 -w 0; }
dn_taro=$(b64 'cn=山田 太郎,mail=taro@example.jp')
{
  printf 'dn: cn=Contact A,mail=a@example.jp\nobjectclass: top\nobjectclass: person\n'
  printf 'givenName: Contact\nsn: A\ncn: Contact A\nmail: a@example.jp\n'
  printf 'mozillaSecondEmail: a2@example.com\nmodifytimestamp: 0Z\n\n'
  # The dn folded after its first 30 characters, as a long line is.
  printf 'dn:: %s\n %s\n' "${dn_taro:0:30}" "${dn_taro:30}"
  printf 'objectclass: top\ngivenName:: %s\nsn:: %s\ncn:: %s\nmail: taro@example.jp\n' \
    "$(b64 '太郎')" "$(b64 '山田')" "$(b64 '山田 太郎')"
  printf 'mozillaSecondEmail: Taro@Example.JP\n\n'
  printf 'dn: cn=Friends\nobjectclass: groupOfNames\ncn: Friends\n'
  printf 'member: cn=Contact A,mail=a@example.jp\n\n'
  printf 'dn:: %s\ncn:: %s\ntelephoneNumber: 03-1234-5678\n\n' "$(b64 'cn=鈴木 花子')" \
    "$(b64 '鈴木 花子')"
  printf 'dn: cn=x\ngivenName:: %s\nsn:: %s\nmail: hanako@example.jp\n' "$(b64 '花子')" \
    "$(b64 '鈴木')"
} >"$work/run/thunderbird.ldif"
run thunderbird.ldif book
expect_status 0 "Thunderbird .ldif"
expect_grouped_book "$work/run/book" \
  'Contact A: a@example.jp\r\nContact A: a2@example.com\r\n\x8E\x52\x93\x63 \x91\xBE\x98\x59: taro@example.jp\r\n\x97\xE9\x96\xD8 \x89\xD4\x8E\x71: hanako@example.jp\r\nEND GROUP\r\n' \
  "Thunderbird .ldif"
expect_contains "$out" "4 件のアドレスを追加しました．" "Thunderbird .ldif"
[[ "$out" != *"変換しました"* ]] || fail "Thunderbird .ldif: the file was not converted: $out"
[ -z "$err" ] || fail "Thunderbird .ldif: unexpected error output: $err"

# ---- files whose lines end in LF alone, as Linux and macOS programs write them

fresh
printf 'version: 1\ndn: cn=Name A,mail=a@x\ncn: Name A\n\ndn: cn=Name B,mail=b@y\n' >"$work/run/lf.ldif"
printf "Name A\n${label_full}\na@x\nb@y\n" >"$work/run/lf.txt"
printf 'BEGIN:VCARD\nVERSION:3.0\nFN:Taro\nEMAIL:a@x\nEND:VCARD\nBEGIN:VCARD\nEMAIL:b@y\nEND:VCARD\n' \
  >"$work/run/lf.vcf"
printf 'a@x\tName A\nb@y\tName B\n' >"$work/run/lf.adr"
for source in lf.ldif lf.txt lf.vcf lf.adr; do
  input=$'n\n'  # the nickname question of .adr
  run "$source" "book-$source"
  expect_status 0 "$source"
done
expect_grouped_book "$work/run/book-lf.ldif" 'Name A: a@x\r\nName B: b@y\r\nEND GROUP\r\n' "LF-only .ldif"
expect_grouped_book "$work/run/book-lf.txt" 'Name A: a@x\r\nName A: b@y\r\nEND GROUP\r\n' "LF-only .txt"
expect_grouped_book "$work/run/book-lf.vcf" 'Taro: a@x\r\nNoName: b@y\r\nEND GROUP\r\n' "LF-only .vcf"
expect_grouped_book "$work/run/book-lf.adr" \
  "Name A: a@x${notes}${nl}${nl}\r\nName B: b@y${notes}${nl}${nl}\r\nEND GROUP\r\n" "LF-only .adr"

# With a single CR in the file, a LF alone ends no line; one left inside an entry becomes a
# space in the book, which would otherwise split the entry into two lines.
printf 'dn: cn=Name A,mail=a@x\nb\r\n' >"$work/run/stray.ldif"
printf "Name A\r\n${label_full}\r\na@x\nb\r\n" >"$work/run/stray.txt"
printf 'BEGIN:VCARD\r\nFN:Ta\nro\r\nEMAIL:a@x\r\nEND:VCARD\r\n' >"$work/run/stray.vcf"
printf 'a@x\tName\nA\r\n' >"$work/run/stray.adr"
for source in stray.ldif stray.txt stray.vcf stray.adr; do
  input=$'n\n'  # the nickname question of .adr
  run "$source" "book-$source"
  expect_status 0 "$source"
done
expect_bytes "$work/run/book-stray.ldif" 'Name A: a@x b\r\n' "a stray LF in .ldif"
expect_bytes "$work/run/book-stray.txt" 'Name A: a@x b\r\n' "a stray LF in .txt"
expect_bytes "$work/run/book-stray.vcf" 'Ta ro: a@x\r\n' "a stray LF in .vcf"
expect_bytes "$work/run/book-stray.adr" "Name A: a@x${notes}${nl}${nl}\r\n" "a stray LF in .adr"

# ---- vCard as phones and mail programs write it

# An iPhone's vCard 3.0: UTF-8 without a mark, LF line ends, grouped addresses, an escaped note,
# and a card with N but no FN. 山田 太郎 is 8E 52 93 63 20 91 BE 98 59 in code page 932;
# "1行目\n2行目, カンマ付き" is the note.
fresh
printf '%s\n' 'BEGIN:VCARD' 'VERSION:3.0' 'PRODID:-//Apple Inc.//iPhone OS 17.4//EN' \
  'N:山田;太郎;;;' 'FN:山田 太郎' 'item1.EMAIL;type=INTERNET;type=pref:taro@example.jp' \
  'item1.X-ABLabel:_$!<Other>!$_' 'item2.EMAIL;type=INTERNET:taro.work@example.jp' \
  'item2.X-ABLabel:_$!<Work>!$_' 'NOTE:1行目\n2行目\, カンマ付き' 'END:VCARD' 'BEGIN:VCARD' \
  'VERSION:3.0' 'N:Doe;John;;Mr.;' 'EMAIL;type=INTERNET;type=HOME;type=pref:john@example.com' \
  'END:VCARD' >"$work/run/iphone.vcf"
yamada_taro='\x8E\x52\x93\x63\x20\x91\xBE\x98\x59'
iphone_note="1\x8D\x73\x96\xDA${nl}2\x8D\x73\x96\xDA, \x83\x4A\x83\x93\x83\x7D\x95\x74\x82\xAB"
iphone_book="${yamada_taro}: taro@example.jp${notes}${iphone_note}\r\n"
iphone_book+="${yamada_taro}: taro.work@example.jp${notes}${iphone_note}\r\n"
iphone_book+='John Doe: john@example.com\r\nEND GROUP\r\n'
run --charset=utf-8 iphone.vcf book-iphone
expect_status 0 "iPhone vCard, --charset=utf-8"
expect_grouped_book "$work/run/book-iphone" "$iphone_book" "iPhone vCard, --charset=utf-8"
if command -v script >/dev/null; then
  (cd "$work/run" && printf 'y\n\n' |
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL=ja_JP.UTF-8 \
      script -qec "'$program' iphone.vcf book-iphone-asked" /dev/null >"$work/out" 2>&1)
  status=$?
  expect_status 0 "iPhone vCard, the question answered yes"
  expect_contains "$(cat "$work/out")" "UTF-8 で書かれているようです" "iPhone vCard: the question"
  expect_grouped_book "$work/run/book-iphone-asked" "$iphone_book" \
    "iPhone vCard, the question answered yes"
fi

# Android's vCard 2.1: the name only in N, quoted-printable UTF-8 behind CHARSET=UTF-8, a note
# whose soft line break cuts 表 (E8 A1 A8) in two. "東京の友人\n表参道" is the note.
printf '%s\r\n' 'BEGIN:VCARD' 'VERSION:2.1' \
  'N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0;=E5=A4=AA=E9=83=8E;;;' \
  'TEL;CELL:090-1234-5678' 'EMAIL;HOME:yamada@example.jp' \
  'NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=B1=E4=BA=AC=E3=81=AE=E5=8F=8B=E4=BA=BA=0D=0A=E8=A1=' \
  '=A8=E5=8F=82=E9=81=93' 'END:VCARD' 'BEGIN:VCARD' 'VERSION:2.1' 'N:Doe;John;;;' 'FN:John Doe' \
  'EMAIL;WORK:john@example.com' 'END:VCARD' >"$work/run/android.vcf"
run --charset=utf-8 android.vcf book-android
expect_status 0 "Android vCard"
android_note='\x93\x8C\x8B\x9E\x82\xCC\x97\x46\x90\x6C'"${nl}"'\x95\x5C\x8E\x51\x93\xB9'
expect_grouped_book "$work/run/book-android" \
  "${yamada_taro}: yamada@example.jp${notes}${android_note}\r\nJohn Doe: john@example.com\r\nEND GROUP\r\n" \
  "Android vCard"

# A docomo phone's vCard 2.1 in code page 932: the name from N (能登 十和子, 94 5C 93 6F 20 8F 5C
# 98 61 8E 71), the note after the addresses, and an escaped comma after 表 (95 5C).
sofuto='\x83\x5C\x83\x74\x83\x67\x8A\x4A\x94\xAD\x95\x94'  # ソフト開発部
printf '%b\r\n' 'BEGIN:VCARD' 'VERSION:2.1' \
  'N;CHARSET=SHIFT_JIS:\x94\x5C\x93\x6F;\x8F\x5C\x98\x61\x8E\x71;;;' \
  'SOUND;X-IRMC-N;CHARSET=SHIFT_JIS:\xC9\xC4;\xC4\xDC\xBA;;;' 'TEL;CELL:090-1234-5678' \
  'EMAIL;INTERNET:towako@example.ne.jp' 'EMAIL;INTERNET:noto@example.jp' \
  'NOTE;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=95=5C=8E=51=93=B9=0D=0A=' \
  '=83=5C=83=74=83=67=8A=4A=94=AD=95=94' 'END:VCARD' 'BEGIN:VCARD' 'VERSION:2.1' \
  'N;CHARSET=SHIFT_JIS:\x95\x5C;\x91\xBE\x98\x59;;;' \
  "FN;CHARSET=SHIFT_JIS:${sofuto} \\x95\\x5C\\x5C, \\x91\\xBE\\x98\\x59" \
  'EMAIL;INTERNET:omote@example.jp' 'END:VCARD' >"$work/run/docomo.vcf"
run docomo.vcf book-docomo
expect_status 0 "docomo vCard"
[ -z "$err" ] || fail "docomo vCard: unexpected error output: $err"
noto_towako='\x94\x5C\x93\x6F\x20\x8F\x5C\x98\x61\x8E\x71'
docomo_book="${noto_towako}: towako@example.ne.jp${notes}\x95\x5C\x8E\x51\x93\xB9${nl}${sofuto}\r\n"
docomo_book+="${noto_towako}: noto@example.jp${notes}\x95\x5C\x8E\x51\x93\xB9${nl}${sofuto}\r\n"
docomo_book+="${sofuto} \x95\x5C, \x91\xBE\x98\x59: omote@example.jp\r\nEND GROUP\r\n"
expect_grouped_book "$work/run/book-docomo" "$docomo_book" "docomo vCard"

# The Windows Address Book (Outlook Express) in Japanese: vCard 2.1 in code page 932 with its
# names and note in base64 of Shift_JIS (山田 太郎, 鈴木 花子; the note "東京本社\n営業部" folded,
# its base64 ended by an empty line), each address twice (EMAIL;PREF and EMAIL), and the empty
# line between the cards written as a bare LF.
printf '%s\r\n' 'BEGIN:VCARD' 'VERSION:2.1' 'N;ENCODING=BASE64;CHARSET=SHIFT_JIS:jlKTYzuRvphZOzs7' \
  'FN;ENCODING=BASE64;CHARSET=SHIFT_JIS:jlKTYyCRvphZ' \
  'NOTE;ENCODING=BASE64;CHARSET=SHIFT_JIS:k4yLnpZ7jtAN' '    Colji8aVlA==' '' \
  'EMAIL;PREF;INTERNET:taro@example.jp' 'EMAIL;INTERNET:taro@example.jp' \
  'EMAIL;INTERNET:t.yamada@example.co.jp' 'REV:20240101T000000Z' 'END:VCARD' >"$work/run/wab.vcf"
printf '\n' >>"$work/run/wab.vcf"
printf '%s\r\n' 'BEGIN:VCARD' 'VERSION:2.1' 'N;ENCODING=BASE64;CHARSET=SHIFT_JIS:l+mW2DuJ1I5xOzs7' \
  'FN;ENCODING=BASE64;CHARSET=SHIFT_JIS:l+mW2CCJ1I5x' 'EMAIL;PREF;INTERNET:hanako@example.jp' \
  'EMAIL;INTERNET:HANAKO@example.jp' 'END:VCARD' >>"$work/run/wab.vcf"
run wab.vcf book-wab
expect_status 0 "Windows Address Book vCard"
[ -z "$err" ] || fail "Windows Address Book vCard: unexpected error output: $err"
wab_note='\x93\x8C\x8B\x9E\x96\x7B\x8E\xD0'"${nl}"'\x89\x63\x8B\xC6\x95\x94'
wab_book="${yamada_taro}: taro@example.jp${notes}${wab_note}\r\n"
wab_book+="${yamada_taro}: t.yamada@example.co.jp${notes}${wab_note}\r\n"
wab_book+='\x97\xE9\x96\xD8\x20\x89\xD4\x8E\x71: hanako@example.jp\r\nEND GROUP\r\n'
expect_grouped_book "$work/run/book-wab" "$wab_book" "Windows Address Book vCard"
expect_contains "$out" "3 件のアドレスを追加しました．" "Windows Address Book vCard"

# ---- the nickname question of .adr files

fresh
printf 'a@x\tName A\tx3\tNick\tx5\tx6\tx7\r\nHeading\r\nb@y\tName B\r\n' >"$work/run/in.adr"
for answer in y n none; do
  case $answer in
    y) input=$'y\n' ;;
    n) input=$'n\n' ;;
    none) input="" ;;  # the end of input closes the box
  esac
  run in.adr "book-$answer"
  expect_status 0 ".adr answered $answer"
  expect_contains "$out" "$question" ".adr answered $answer"
done
expect_grouped_book "$work/run/book-y" \
  "Name A (Nick): a@x${notes}x3${nl}x5${nl}x6\r\nName B (): b@y${notes}${nl}${nl}\r\nEND GROUP\r\n" \
  ".adr answered yes"
for answer in n none; do
  expect_grouped_book "$work/run/book-$answer" \
    "Name A: a@x${notes}x3${nl}x5${nl}x6\r\nName B: b@y${notes}${nl}${nl}\r\nEND GROUP\r\n" \
    ".adr answered $answer"
done

# ---- CSV as a European spreadsheet writes it: "CSV UTF-8" with a byte-order mark, semicolons
# between the fields, a title row and an empty row (each of empty fields) above the header, a
# semicolon and a line break inside quoted notes, a comma inside a quoted name; then a row without
# an address. 山田 太郎 and the notes 取引先 / 二行目 become code page 932.

fresh
printf '\xEF\xBB\xBFAdressliste 2024;;;\r\n;;;\r\nName;E-Mail;Telefon;Notizen\r\n' \
  >"$work/run/spreadsheet.csv"
printf '"Baumann, Christian";c.baumann@example.de;+49 30 1234;"Kunde; seit 2019"\r\n' \
  >>"$work/run/spreadsheet.csv"
printf '\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E;taro@example.jp;;"\xE5\x8F\x96\xE5\xBC\x95\xE5\x85\x88\r\n' \
  >>"$work/run/spreadsheet.csv"
printf '\xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE"\r\nNiemand;;;\r\n' >>"$work/run/spreadsheet.csv"
run spreadsheet.csv book
expect_status 0 "a spreadsheet's CSV"
expect_grouped_book "$work/run/book" \
  "Baumann, Christian: c.baumann@example.de${notes}Kunde; seit 2019\r\n\x8E\x52\x93\x63 \x91\xBE\x98\x59: taro@example.jp${notes}\x8E\xE6\x88\xF8\x90\xE6${nl}\x93\xF1\x8D\x73\x96\xDA\r\nEND GROUP\r\n" \
  "a spreadsheet's CSV"
expect_contains "$out" "2 件のアドレスを追加しました．" "a spreadsheet's CSV: the count"
expect_contains "$out" "UTF-8 から変換しました．" "a spreadsheet's CSV: converted"

# ---- a source that cannot be opened

# Another process holds the source without sharing it: the sharing violation, code 32.
if command -v flock >/dev/null; then
  for source in in.ldif in.adr; do
    fresh
    printf 'dn: cn=A,mail=a@x\r\n' >"$work/run/$source"
    printf 'old\r\n' >"$work/run/book"
    # This shell holds the lock itself; the program does not inherit the descriptor.
    exec 9<"$work/run/$source"
    flock -x 9
    input=$'y\n'
    run "$source" book 9<&-
    exec 9<&-
    expect_status 1 "$source held open"
    # No period follows a message that ends in ")".
    [[ "$err" == *"Selvane-import"$'\n'"I/O ｴﾗｰ (32)" ]] ||
      fail "$source held open: the error box shows: $err"
    expect_bytes "$work/run/book" 'old\r\n' "$source held open"
    expect_files "book $source " "$source held open"
  done
  [[ "$out" == *"$question"* ]] || fail "in.adr held open: the question comes before the file is read"
fi

if [ "$(id -u)" -ne 0 ]; then
  fresh
  printf 'BEGIN:VCARD\r\nEMAIL:a@x\r\nEND:VCARD\r\n' >"$work/run/in.vcf"
  chmod 000 "$work/run/in.vcf"
  run in.vcf book
  chmod 644 "$work/run/in.vcf"
  expect_status 1 "unreadable source"
  expect_contains "$err" "Selvane-import"$'\n'"ﾌｧｲﾙへのｱｸｾｽが拒否されました." "unreadable source"
  expect_files "in.vcf " "unreadable source"
fi

finish
