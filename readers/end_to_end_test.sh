#!/usr/bin/env bash
# Runs the built program on sources of each line-based format (.ldif, .txt, .vcf, .adr) as a user
# would, and checks the address book it writes byte for byte, the nickname question of .adr
# files, and what a source that cannot be opened leaves behind.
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
