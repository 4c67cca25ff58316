#!/usr/bin/env bash
# End-to-end tests of the Windows program under Wine: each case starts selvane-import.exe as a user
# would, answers its real windows with the keyboard and the mouse (xdotool), and checks the files,
# the exit status and the windows' titles. Pictures of the windows go to the screenshot folder.
#
#   wine_end_to_end_test.sh SELVANE_IMPORT_EXE HOLD_FILE_EXE [SCREENSHOT_FOLDER]
#
# Runs in the Wine session of wine_session.sh (started here unless DISPLAY and WINEPREFIX are
# already those of one). SELVANE_WINE_CASES, patterns of case names ("test_drag_* test_menu_*"),
# runs only the cases they match.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
holdFile=$(realpath "$2")
shots=$(realpath -m "${3:-$(dirname "$program")/screenshots}")
mkdir -p "$shots"
# shellcheck source=platform/win32/wine_session.sh
source "$here/wine_session.sh"
if [ -z "${SELVANE_WINE:-}" ]; then
  selvane_wine_start
fi

# The texts the program shows, as the X server gives window titles (UTF-8).
readonly kMainCaption='アドレス帳変換 for Selvane'
readonly kOpenTitle='インポートするアドレス帳を選択'
readonly kSaveTitle='データを追加するSelvaneアドレス帳を選択'
readonly kInformation='情報'
readonly kApplicationTitle='Selvane-import'
readonly kErrorCaption='ｴﾗｰ'
readonly kSelvaneKey='HKCU\Software\Marrowtek\Selvane'

work=$(mktemp -d "${TMPDIR:-/tmp}/selvane-e2e.XXXXXX")
failures=0
passed=0
current=""
programPid=""
mouseHeld=""

cleanup_case() {
  if [ -n "$mouseHeld" ]; then
    xdotool mouseup 1 2>/dev/null || true
    mouseHeld=""
  fi
  if [ -n "$programPid" ] && kill -0 "$programPid" 2>/dev/null; then
    kill "$programPid" 2>/dev/null || true
    wait "$programPid" 2>/dev/null || true
  fi
  programPid=""
}
trap 'cleanup_case; rm -rf "$work"; selvane_wine_stop' EXIT

fail() {
  echo "FAILED: $current: $*" >&2
  failures=$((failures + 1))
  return 1
}

# The Windows form of a path in the work folder (drive Z: is the root of the Linux files).
winpath() { echo "Z:${1//\//\\}"; }

wine_quiet() { "$SELVANE_WINE" "$@" >/dev/null 2>&1; }

# Starts the program in the background with the Windows arguments given; `cd` to $dir first.
start_program() {
  local dir=$1
  shift
  (cd "$dir" && exec "$SELVANE_WINE" "$program" "$@" >/dev/null 2>&1) &
  programPid=$!
}

# Waits for the program to end and checks its exit status.
expect_exit() {
  local expected=$1 status=0 tries=0
  while kill -0 "$programPid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
      fail "the program did not end ($(screen_state))"
      return 1
    fi
    sleep 0.1
  done
  wait "$programPid" || status=$?
  programPid=""
  [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
}

# The visible window of that exact title; fails after some seconds.
find_window() {
  local title=$1 window tries=0
  while [ "$tries" -lt 150 ]; do
    for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      if [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$title" ]; then
        echo "$window"
        return 0
      fi
    done
    tries=$((tries + 1))
    sleep 0.1
  done
  fail "no window \"$title\" ($(screen_state))"
}

# What is on the screen and whether the program still runs, for a failure's message.
screen_state() {
  local window titles=""
  for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    titles+=" \"$(xdotool getwindowname "$window" 2>/dev/null)\""
  done
  local running=no
  [ -n "$programPid" ] && kill -0 "$programPid" 2>/dev/null && running=yes
  echo "windows:${titles:- none}; program running: $running"
}

# Whether a window of that title is on the screen now; gives its id.
window_shown_id() {
  local window
  for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}
window_shown() { window_shown_id "$1" >/dev/null; }

# While the program runs, for at most the given tenths of a second, fails as soon as a window of
# that title is on the screen.
no_window_while_running() {  # title, failure message, tenths of a second
  local tries=0
  while kill -0 "$programPid" 2>/dev/null && [ "$tries" -lt "$3" ]; do
    ! window_shown "$1" || fail "$2" || return 1
    tries=$((tries + 1))
    sleep 0.1
  done
}

# Gives the window the keyboard, and makes it the active window by a click on its caption.
activate() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  xdotool windowfocus --sync "$1"
  xdotool mousemove $((X + WIDTH / 3)) $((Y + 8)) click 1
  sleep 0.2  # Wine draws the window as the active one
}

# Saves a picture of the screen around the windows given, with a small margin.
screenshot() {
  local name=$1 left=100000 top=100000 right=0 bottom=0 window
  shift
  for window in "$@"; do
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    [ "$X" -lt "$left" ] && left=$X
    [ "$Y" -lt "$top" ] && top=$Y
    [ $((X + WIDTH)) -gt "$right" ] && right=$((X + WIDTH))
    [ $((Y + HEIGHT)) -gt "$bottom" ] && bottom=$((Y + HEIGHT))
  done
  local margin=12
  left=$((left > margin ? left - margin : 0))
  top=$((top > margin ? top - margin : 0))
  import -window root -crop "$((right - left + margin))x$((bottom - top + margin))+$left+$top" \
    +repage "$shots/$name.png"
}

same_bytes() {  # actual file, expected file
  cmp -s "$1" "$2" || {
    fail "$(basename "$1") differs from $(basename "$2"):"$'\n'"$(od -c "$1" | head -20)"
  }
}

# The group header "GROUP Import" and the local date and time, at most a minute from the run.
check_group_header() {
  local book=$1 before=$2 after=$3 header
  header=$(head -c 26 "$book" | od -An -c | tr -d ' \n')
  local stamp=${header:11:12}
  [[ "$header" == GROUPImport[0-9]*'\r\n' ]] || fail "no group header: $header"
  [ "$stamp" = "$before" ] || [ "$stamp" = "$after" ] ||
    fail "group header time $stamp, expected $before or $after"
}

registry_reset() { wine_quiet reg delete 'HKCU\Software\Marrowtek' /f || true; }

registry_has() { "$SELVANE_WINE" reg query "$1" >/dev/null 2>&1; }

new_case() {  # name, folder (default: the name)
  current=$1
  caseDir="$work/${2:-$1}"
  mkdir -p "$caseDir"
  registry_reset
}

wanted_case() {
  [ -n "${SELVANE_WINE_CASES:-}" ] || return 0
  local patterns pattern
  read -ra patterns <<<"$SELVANE_WINE_CASES"
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

run_case() {
  local name=$1 before=$failures
  wanted_case "$name" || return 0
  if "$name" && [ "$failures" -eq "$before" ]; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    [ "$failures" -gt "$before" ] || failures=$((failures + 1))
    echo "not ok: $name" >&2
  fi
  cleanup_case
}

# ---------------------------------------------------------------------------------------------

# Two arguments: the run appends the existing book, replaces the older backup, and says so. The
# folder's name has a blank and Japanese characters: the command line carries them whole.
test_two_arguments() {
  new_case two_arguments "My Files/住所録"
  cp "$here/testdata/source.csv" "$here/testdata/AddressBook" "$here/testdata/AddressBook.bak" \
    "$caseDir/"
  local before after box
  before=$(date +%Y%m%d%H%M)
  start_program "$caseDir" "$(winpath "$caseDir/source.csv")" "$(winpath "$caseDir/AddressBook")"
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  screenshot completion-message "$box"
  xdotool key Return
  expect_exit 0 || return 1
  after=$(date +%Y%m%d%H%M)
  check_group_header "$caseDir/AddressBook" "$before" "$after" || return 1
  tail -c +27 "$caseDir/AddressBook" >"$work/$current.after-header"
  same_bytes "$work/$current.after-header" "$here/testdata/two_arguments.expected" || return 1
  same_bytes "$caseDir/AddressBook.bak" "$here/testdata/AddressBook" || return 1
  [ "$(ls "$caseDir")" = "$(printf '%s\n' AddressBook AddressBook.bak source.csv)" ] ||
    fail "files left: $(ls "$caseDir")"
  registry_has "$kSelvaneKey" || fail "the key Selvane was not created"
  ! registry_has "$kSelvaneKey\\Properties" || fail "the key Properties was created"
}

# One argument, relative to the current folder: the save dialog takes a typed path.
test_one_argument_typed_name() {
  new_case one_argument_typed_name
  mkdir -p "$caseDir/source" "$caseDir/books"
  cp "$here/testdata/one.csv" "$caseDir/source/"
  local dialog box
  start_program "$caseDir/source" one.csv
  dialog=$(find_window "$kSaveTitle") || return 1
  activate "$dialog"
  screenshot save-dialog "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 20 "$(winpath "$caseDir/books/MyBook")"
  xdotool key Return
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  xdotool key Return
  expect_exit 0 || return 1
  same_bytes "$caseDir/books/MyBook" "$here/testdata/one.expected" || return 1
  [ ! -e "$caseDir/books/MyBook.bak" ] || fail "a backup without a previous book"
}

# The registry's data folder is where the save dialog opens, with the name AddressBook; the
# relative source still names the file in the folder the program was started in.
test_registry_data_folder() {
  new_case registry_data_folder
  mkdir -p "$caseDir/source" "$caseDir/Selvane"
  cp "$here/testdata/one.csv" "$caseDir/source/"
  wine_quiet reg add "$kSelvaneKey\\Properties" /v rootPath /t REG_SZ \
    /d "$(winpath "$caseDir/Selvane")" /f
  local dialog box
  start_program "$caseDir/source" one.csv
  dialog=$(find_window "$kSaveTitle") || return 1
  activate "$dialog"
  xdotool key Return
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  xdotool key Return
  expect_exit 0 || return 1
  same_bytes "$caseDir/Selvane/AddressBook" "$here/testdata/one.expected"
}

# No argument: the open dialog, then the save dialog, each given a typed path.
test_no_argument_both_dialogs() {
  new_case no_argument_both_dialogs
  cp "$here/testdata/one.csv" "$caseDir/"
  local dialog box
  start_program "$caseDir"
  dialog=$(find_window "$kOpenTitle") || return 1
  activate "$dialog"
  screenshot open-dialog "$dialog"
  xdotool type --delay 20 "$(winpath "$caseDir/one.csv")"
  xdotool key Return
  dialog=$(find_window "$kSaveTitle") || return 1
  activate "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 20 "$(winpath "$caseDir/book.txt")"
  xdotool key Return
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  xdotool key Return
  expect_exit 0 || return 1
  same_bytes "$caseDir/book.txt" "$here/testdata/one.expected"
}

# The program's own icon, as the open dialog shows the program among the files of its folder.
test_open_dialog_shows_the_icon() {
  new_case open_dialog_shows_the_icon
  cp "$program" "$here/testdata/one.csv" "$caseDir/"
  # Programs are of the type whose icon is their own, as on Windows (Wine's new prefix lacks it).
  wine_quiet reg add 'HKCR\.exe' /ve /d exefile /f
  local dialog
  start_program "$caseDir"
  dialog=$(find_window "$kOpenTitle") || return 1
  activate "$dialog"
  # A pattern typed as the name lists the files it matches.
  xdotool type --delay 20 '*.*'
  xdotool key Return
  sleep 1
  screenshot program-icon "$dialog"
  xdotool key Escape
  expect_exit 2
}

# No argument, the open dialog cancelled: the program ends silently, the save dialog never opens.
test_no_argument_cancelled() {
  new_case no_argument_cancelled
  cp "$here/testdata/one.csv" "$caseDir/"
  local dialog
  start_program "$caseDir"
  dialog=$(find_window "$kOpenTitle") || return 1
  activate "$dialog"
  xdotool key Escape
  no_window_while_running "$kSaveTitle" "the save dialog opened" 100 || return 1
  expect_exit 2 || return 1
  [ "$(ls "$caseDir")" = "one.csv" ] || fail "files written: $(ls "$caseDir")"
  registry_has "$kSelvaneKey" || fail "the key Selvane was not created"
}

# Answers the box the way given, and waits until it has gone: another box of the same caption may
# follow.
answer_box() {  # window, how: enter, access-key-n, escape or close-button
  case $2 in
    enter) xdotool key Return ;;
    access-key-n) xdotool key n ;;
    escape) xdotool key Escape ;;
    close-button)
      # The close button sits at the right end of the caption.
      local X Y WIDTH HEIGHT
      eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
      xdotool mousemove $((X + WIDTH - 12)) $((Y + 12)) click 1
      ;;
  esac
  local tries=0
  while xdotool getwindowname "$1" >/dev/null 2>&1 && [ "$tries" -lt 100 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
}

# The nickname question of the ADR reader, answered each way.
adr_case() {  # name, how to answer, expected book
  new_case "$1"
  cp "$here/testdata/nickname.adr" "$caseDir/"
  local box question
  start_program "$caseDir" "$(winpath "$caseDir/nickname.adr")" "$(winpath "$caseDir/book")"
  question=$(find_window "$kInformation") || return 1
  activate "$question"
  [ "$1" != adr_yes ] || screenshot nickname-question "$question"
  answer_box "$question" "$2"
  # The completion message follows in a new box of the same caption.
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  xdotool key Return
  expect_exit 0 || return 1
  same_bytes "$caseDir/book" "$here/testdata/$3"
}
test_adr_yes() { adr_case adr_yes enter nickname_yes.expected; }
test_adr_no() { adr_case adr_no access-key-n nickname_no.expected; }
test_adr_escape() { adr_case adr_escape escape nickname_no.expected; }
test_adr_close_button() { adr_case adr_close_button close-button nickname_no.expected; }

# Sources in other character sets (山田 is E5 B1 B1 E7 94 B0 in UTF-8, 8E 52 93 63 in code page
# 932). The question "このファイルは UTF-8 で書かれているようです．変換して取り込みますか?" comes
# before the completion message, in a box of the same caption; `none` expects no question, and
# then the completion message must be the only box. An expected book that ends in END GROUP is
# what follows the group header.
charset_case() {  # name, source, how to answer the question or none, expected book, options...
  local name=$1 source=$2 answer=$3 expected=$4 question box before after
  shift 4
  new_case "$name"
  cp "$here/testdata/$source" "$caseDir/"
  before=$(date +%Y%m%d%H%M)
  start_program "$caseDir" "$@" "$(winpath "$caseDir/$source")" "$(winpath "$caseDir/book")"
  if [ "$answer" != none ]; then
    question=$(find_window "$kInformation") || return 1
    activate "$question"
    [ "$name" != charset_vcard_yes ] || screenshot charset-question "$question"
    answer_box "$question" "$answer"
  fi
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  answer_box "$box" enter
  # Enter on an unexpected question would have answered it; the completion message would follow.
  no_window_while_running "$kInformation" "a further box: a question was asked" 100 || return 1
  expect_exit 0 || return 1
  after=$(date +%Y%m%d%H%M)
  if tail -c 11 "$here/testdata/$expected" | cmp -s - <(printf 'END GROUP\r\n'); then
    check_group_header "$caseDir/book" "$before" "$after" || return 1
    tail -c +27 "$caseDir/book" >"$work/$current.after-header"
    same_bytes "$work/$current.after-header" "$here/testdata/$expected"
  else
    same_bytes "$caseDir/book" "$here/testdata/$expected"
  fi
}
# A byte-order mark is converted without a question (the CSV's header line has no at sign).
test_charset_utf8_bom() { charset_case charset_utf8_bom utf8_bom.csv none yamada.expected; }
# The WAVE DASH 〜 becomes code page 932's own ～ (81 60).
test_charset_utf16le() { charset_case charset_utf16le utf16le.csv none utf16le.expected; }
# A phone's vCard 4.0, UTF-8 without a mark and with LF line ends. Read as it stands, its lines
# still end at each LF, and the name keeps its UTF-8 bytes.
test_charset_vcard_yes() { charset_case charset_vcard_yes phone.vcf enter yamada.expected; }
test_charset_vcard_no() {
  charset_case charset_vcard_no phone.vcf escape phone_as_it_stands.expected
}
test_charset_vcard_closed() {
  charset_case charset_vcard_closed phone.vcf close-button phone_as_it_stands.expected
}
test_charset_option() {
  charset_case charset_option phone.vcf none yamada.expected --charset=utf-8
}
# Android's vCard 2.1: ASCII only, its name in quoted-printable UTF-8 behind CHARSET=UTF-8.
test_charset_android() { charset_case charset_android android.vcf enter yamada.expected; }
# Code page 932 is read byte for byte (95 5C holds a backslash as its second byte).
test_charset_cp932() { charset_case charset_cp932 cp932.csv none cp932.expected; }

# vCards as phones write them: an iPhone's UTF-8 vCard 3.0 with LF line ends (grouped addresses,
# an escaped note, a card named by its N alone), converted when asked and by the option;
# Android's vCard 2.1, its quoted-printable UTF-8 cut by soft line breaks; a docomo phone's
# vCard 2.1 in code page 932 (names from N, the note after the addresses, 表 before "\,").
test_vcard_iphone_asked() {
  charset_case vcard_iphone_asked vcard_iphone.vcf enter vcard_iphone.expected
}
test_vcard_iphone_option() {
  charset_case vcard_iphone_option vcard_iphone.vcf none vcard_iphone.expected --charset=utf-8
}
test_vcard_android() { charset_case vcard_android vcard_android.vcf enter vcard_android.expected; }
test_vcard_docomo() { charset_case vcard_docomo vcard_docomo.vcf none vcard_docomo.expected; }
# The Windows Address Book's vCard 2.1 in Japanese: names and a folded note in base64 of code page
# 932, each address twice, a bare LF between the cards.
test_vcard_windows_address_book() {
  charset_case vcard_windows_address_book vcard_wab.vcf none vcard_wab.expected
}

# Files whose lines end in LF alone, as Linux and macOS programs write them, give their entries.
test_lf_line_ends() {
  local format answer
  for format in ldif txt vcf adr; do
    answer=none
    [ $format != adr ] || answer=access-key-n  # the nickname question
    charset_case "lf_line_ends_$format" "lf.$format" "$answer" "lf.$format.expected" || return 1
  done
}

# LDIF as Thunderbird writes it: LF line ends, Japanese names in base64 of their UTF-8 (山田 太郎,
# 鈴木 花子), a folded dn and description, a second address, a mailing list and a contact without
# an address. An ASCII file: no question, and the names converted all the same.
test_ldif_thunderbird() {
  charset_case ldif_thunderbird ldif_thunderbird.ldif none ldif_thunderbird.expected
}

# A source without a single entry: an information box says so, and nothing is written or renamed.
test_nothing_found() {
  new_case nothing_found
  cp "$here/testdata/nothing.csv" "$here/testdata/AddressBook" "$caseDir/"
  local box
  start_program "$caseDir" "$(winpath "$caseDir/nothing.csv")" "$(winpath "$caseDir/AddressBook")"
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  screenshot nothing-found "$box"
  answer_box "$box" enter
  expect_exit 2 || return 1
  same_bytes "$caseDir/AddressBook" "$here/testdata/AddressBook" || return 1
  [ "$(ls "$caseDir")" = "$(printf '%s\n' AddressBook nothing.csv)" ] ||
    fail "files left: $(ls "$caseDir")"
}

# --skip-existing leaves out the address the book already has (letter case aside) and adds the
# other one; run again, it finds nothing left to add and ends as "nothing found", writing nothing.
test_skip_existing() {
  new_case skip_existing
  cp "$here/testdata/reimport.csv" "$here/testdata/AddressBook" "$caseDir/"
  local box
  start_program "$caseDir" --skip-existing "$(winpath "$caseDir/reimport.csv")" \
    "$(winpath "$caseDir/AddressBook")"
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  screenshot skip-existing "$box"
  answer_box "$box" enter
  expect_exit 0 || return 1
  same_bytes "$caseDir/AddressBook" "$here/testdata/skip_existing.expected" || return 1
  same_bytes "$caseDir/AddressBook.bak" "$here/testdata/AddressBook" || return 1
  # The lock file beside the book comes and goes: the folder's own time moves, nothing else.
  (cd "$caseDir" && ls -lA --time-style=full-iso && cat AddressBook AddressBook.bak) \
    >"$work/$current.before"
  start_program "$caseDir" "$(winpath "$caseDir/reimport.csv")" --skip-existing \
    "$(winpath "$caseDir/AddressBook")"
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  answer_box "$box" enter
  expect_exit 2 || return 1
  (cd "$caseDir" && ls -lA --time-style=full-iso && cat AddressBook AddressBook.bak) |
    cmp -s - "$work/$current.before" || fail "nothing left to add, yet the folder changed"
}

# --dry-run reads the source and the book and says what it would add, changing nothing: the
# folder stays byte for byte as it was, and no key is made in the registry.
test_dry_run() {
  new_case dry_run
  cp "$here/testdata/reimport.csv" "$here/testdata/AddressBook" "$here/testdata/AddressBook.bak" \
    "$caseDir/"
  local box
  (cd "$caseDir" && ls -la --time-style=full-iso . && cat ./*) >"$work/$current.before"
  start_program "$caseDir" "$(winpath "$caseDir/reimport.csv")" "$(winpath "$caseDir/AddressBook")" \
    --dry-run
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  screenshot dry-run "$box"
  answer_box "$box" enter
  expect_exit 0 || return 1
  (cd "$caseDir" && ls -la --time-style=full-iso . && cat ./*) | cmp -s - "$work/$current.before" ||
    fail "the folder changed"
  ! registry_has "$kSelvaneKey" || fail "the key Selvane was created"
}

# CSV files with a header row are read by their columns. Outlook in Japanese, code page 932: every
# field quoted, the notes over two lines (CR LF inside the quotes), two addresses in one record.
test_csv_outlook() { charset_case csv_outlook csv_outlook.csv none csv_outlook.expected; }
# Google Contacts: UTF-8 with a byte-order mark (converted without a question), the name made of
# the given and family names where the name column is empty.
test_csv_google() { charset_case csv_google csv_google.csv none csv_google.expected; }
# A European spreadsheet's "CSV UTF-8": semicolons between the fields, a title row and a row of
# empty fields above the header, a semicolon and a line break inside quoted notes.
test_csv_spreadsheet() {
  charset_case csv_spreadsheet csv_spreadsheet.csv none csv_spreadsheet.expected
}

# A "rootPath" of another type than text: the error box, and the program ends.
test_registry_wrong_type() {
  new_case registry_wrong_type
  cp "$here/testdata/one.csv" "$caseDir/"
  wine_quiet reg add "$kSelvaneKey\\Properties" /v rootPath /t REG_DWORD /d 5 /f
  local box
  start_program "$caseDir" one.csv
  box=$(find_window "$kApplicationTitle") || return 1
  activate "$box"
  screenshot error-box-registry "$box"
  xdotool key Return
  expect_exit 1 || return 1
  [ "$(ls "$caseDir")" = "one.csv" ] || fail "files written: $(ls "$caseDir")"
}

# Waits until the program has ended by itself, checking that meanwhile no window of that title
# is on the screen.
expect_exit_without_window() {  # exit status, title
  no_window_while_running "$2" "a window \"$2\" is left" 100 || return 1
  expect_exit "$1"
}

# A file held open by another program: the run stops with the error box, and once it has been
# answered the program ends with no window left; the book is as it was.
held_case() {  # name, source, file to hold, sharing of the holder, screenshot name
  new_case "$1"
  cp "$here/testdata/$2" "$here/testdata/AddressBook" "$caseDir/"
  local holder box ready="$caseDir.ready"
  # The holder ends when its standard input does.
  exec {holder}> >(exec "$SELVANE_WINE" "$holdFile" "$(winpath "$caseDir/$3")" "$4" >"$ready" \
    2>/dev/null)
  local tries=0
  until grep -q held "$ready" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { exec {holder}>&-; fail "the file was not held"; return 1; }
    sleep 0.1
  done
  start_program "$caseDir" "$(winpath "$caseDir/$2")" "$(winpath "$caseDir/AddressBook")"
  box=$(find_window "$kApplicationTitle") || { exec {holder}>&-; return 1; }
  activate "$box"
  [ -z "$5" ] || screenshot "$5" "$box"
  xdotool key Return
  expect_exit_without_window 1 "$kMainCaption" || { exec {holder}>&-; return 1; }
  exec {holder}>&-
  same_bytes "$caseDir/AddressBook" "$here/testdata/AddressBook" || return 1
  [ "$(ls "$caseDir")" = "$(printf '%s\n' AddressBook "$2")" ] ||
    fail "files left: $(ls "$caseDir")"
}
# The line readers open their source sharing it for reading only: I/O ｴﾗｰ (32).
test_source_held_open() { held_case source_held_open netscape.ldif netscape.ldif none error-box; }
# The book is read without sharing: ﾌｧｲﾙ %s は開けません.
test_book_held_open() { held_case book_held_open one.csv AddressBook read ""; }

# A read-only book (attrib +r) cannot give way to the new one ("ﾌｧｲﾙ %s の名前を変更できません"):
# the error box, and the book stays as it was, read-only.
test_book_read_only() {
  new_case book_read_only
  cp "$here/testdata/one.csv" "$here/testdata/AddressBook" "$caseDir/"
  wine_quiet cmd /c attrib +r "$(winpath "$caseDir/AddressBook")"
  local box
  start_program "$caseDir" "$(winpath "$caseDir/one.csv")" "$(winpath "$caseDir/AddressBook")"
  box=$(find_window "$kApplicationTitle") || return 1
  activate "$box"
  screenshot error-box-read-only "$box"
  answer_box "$box" enter
  expect_exit_without_window 1 "$kMainCaption" || return 1
  same_bytes "$caseDir/AddressBook" "$here/testdata/AddressBook" || return 1
  # Wine keeps the attribute as the file's write permissions.
  case $(stat -c %A "$caseDir/AddressBook") in *w*) fail "the book is no longer read-only" ;; esac
  [ "$(ls -A "$caseDir")" = "$(printf '%s\n' AddressBook one.csv)" ] ||
    fail "files left: $(ls -A "$caseDir")"
}

# A start that cannot run says why at once, in a box of its own, opens no dialog and touches
# nothing: a source that does not exist, too many arguments, a format the tool does not read.
cannot_run_case() {  # name, box title, screenshot name or "", arguments...
  local title=$2 shot=$3 box
  new_case "$1"
  shift 3
  cp "$here/testdata/AddressBook" "$caseDir/"
  printf 'A,a@x\r\n' >"$caseDir/sheet.xls"
  start_program "$caseDir" "$@"
  box=$(find_window "$title") || return 1
  activate "$box"
  [ -z "$shot" ] || screenshot "$shot" "$box"
  answer_box "$box" enter
  no_window_while_running "$kSaveTitle" "the save dialog opened" 50 || return 1
  expect_exit_without_window 2 "$kMainCaption" || return 1
  same_bytes "$caseDir/AddressBook" "$here/testdata/AddressBook" || return 1
  [ "$(ls "$caseDir")" = "$(printf '%s\n' AddressBook sheet.xls)" ] ||
    fail "files left: $(ls "$caseDir")"
}
# A shortcut whose source has a typo in its name.
test_source_missing() {
  cannot_run_case source_missing "$kApplicationTitle" error-box-cannot-open \
    'C:\Export\住所禄.csv' "$(winpath "$work/source_missing/AddressBook")"
}
test_source_is_a_folder() {
  cannot_run_case source_is_a_folder "$kApplicationTitle" "" "$(winpath "$work")" \
    "$(winpath "$work/source_is_a_folder/AddressBook")"
}
test_too_many_arguments() {
  cannot_run_case too_many_arguments "$kApplicationTitle" error-box-arguments a.csv b c
}
test_unsupported_before_the_save_dialog() {
  cannot_run_case unsupported_before_the_save_dialog "$kErrorCaption" "" \
    "$(winpath "$work/unsupported_before_the_save_dialog/sheet.xls")"
}

# The book must not be the source (dropped twice, or by another spelling of its path): the error
# box says so, and nothing is written.
test_source_as_the_book() {
  new_case source_as_the_book
  cp "$here/testdata/one.csv" "$caseDir/"
  local book box
  for book in one.csv ONE.CSV; do
    start_program "$caseDir" "$(winpath "$caseDir/one.csv")" "$(winpath "$caseDir/$book")"
    box=$(find_window "$kApplicationTitle") || return 1
    activate "$box"
    [ "$book" != one.csv ] || screenshot error-box-same-file "$box"
    answer_box "$box" enter
    expect_exit_without_window 1 "$kMainCaption" || return 1
  done
  same_bytes "$caseDir/one.csv" "$here/testdata/one.csv" || return 1
  [ "$(ls -A "$caseDir")" = one.csv ] || fail "files left: $(ls -A "$caseDir")"
}

# Two exports dropped onto the program: the second is rewritten as the book only when the user
# says so.
export_as_the_book_case() {  # name, how to answer
  new_case "$1"
  cp "$here/testdata/one.csv" "$caseDir/"
  printf 'B,b@example.com\r\n' >"$caseDir/other.csv"
  local question box
  start_program "$caseDir" "$(winpath "$caseDir/one.csv")" "$(winpath "$caseDir/other.csv")"
  question=$(find_window "$kInformation") || return 1
  activate "$question"
  [ "$2" != enter ] || screenshot book-question "$question"
  answer_box "$question" "$2"
  if [ "$2" = enter ]; then
    box=$(find_window "$kInformation") || return 1
    activate "$box"
    answer_box "$box" enter
    expect_exit 0 || return 1
    printf 'Name A: a@example.com\r\nB,b@example.com\r\n' >"$work/$current.expected"
    same_bytes "$caseDir/other.csv" "$work/$current.expected" || return 1
    [ "$(ls -A "$caseDir")" = "$(printf '%s\n' one.csv other.bak other.csv)" ] ||
      fail "files left: $(ls -A "$caseDir")"
  else
    expect_exit_without_window 2 "$kInformation" || return 1
    [ "$(ls -A "$caseDir")" = "$(printf '%s\n' one.csv other.csv)" ] ||
      fail "files left: $(ls -A "$caseDir")"
    [ "$(cat "$caseDir/other.csv")" = $'B,b@example.com\r' ] || fail "the export was rewritten"
  fi
}
test_export_as_the_book_yes() { export_as_the_book_case export_as_the_book_yes enter; }
test_export_as_the_book_no() { export_as_the_book_case export_as_the_book_no access-key-n; }
test_export_as_the_book_closed() {
  export_as_the_book_case export_as_the_book_closed close-button
}

# A large import: the window is on the screen while the run works, at the screen's resolution.
# The program is stopped for its picture, once its window has come, and goes on afterwards.
large_import_case() {  # name, resolution, screenshot name
  new_case "$1"
  awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "Name %d,user%d@example.com\r\n", i, i }' \
    >"$caseDir/large.csv"
  wine_quiet reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f
  local form box
  start_program "$caseDir" "$(winpath "$caseDir/large.csv")" "$(winpath "$caseDir/AddressBook")"
  form=$(find_window "$kMainCaption") || form=""
  # The program has its resolution by now; the cases after this one have the usual one.
  wine_quiet reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f || true
  [ -n "$form" ] || return 1
  kill -STOP "$programPid"
  if window_shown "$kMainCaption"; then
    screenshot "$3" "$form"
  else
    fail "the run ended before its window could be pictured"
  fi
  kill -CONT "$programPid"
  box=$(find_window "$kInformation") || return 1
  activate "$box"
  answer_box "$box" enter
  expect_exit_without_window 0 "$kMainCaption" || return 1
  [ "$(tail -c 11 "$caseDir/AddressBook")" = $'END GROUP\r' ] || fail "the book is incomplete"
  [ "$(wc -l <"$caseDir/AddressBook")" -eq 3000002 ] || fail "the book lacks entries"
  rm -f "$caseDir/large.csv" "$caseDir/AddressBook"
}
test_large_import() { large_import_case large_import 96 progress-window; }
test_large_import_144_dpi() { large_import_case large_import_144_dpi 144 progress-window-144dpi; }

# The run ends while the user does something with its window: drags it by its caption and lets
# go while the completion box is up (drag-release), or holds on until the program has ended
# (drag-hold), has its system menu open (menu), or has clicked its caption (click). The run waits
# at the book, which another run holds by its lock file, until the user's action has begun; the
# box then comes during it, and once it is answered the program must end.
window_action_case() {  # name, action
  new_case "$1"
  local action=$2
  cp "$here/testdata/one.csv" "$here/testdata/AddressBook" "$caseDir/"
  # The file by which a Windows run holds the book AddressBook.
  local lock="$caseDir/~AddressBook.selvane-lock" holder ready="$caseDir.ready"
  : >"$lock"
  exec {holder}> >(exec "$SELVANE_WINE" "$holdFile" "$(winpath "$lock")" none >"$ready" \
    2>/dev/null)
  local tries=0
  until grep -q held "$ready" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { exec {holder}>&-; fail "the lock file was not held"; return 1; }
    sleep 0.1
  done
  # The program must not keep the holder's input open, or the holder would never let go.
  start_program "$caseDir" "$(winpath "$caseDir/one.csv")" "$(winpath "$caseDir/AddressBook")" \
    {holder}>&-
  local form X Y WIDTH HEIGHT
  form=$(find_window "$kMainCaption") || { exec {holder}>&-; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$form" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  local x=$((X + WIDTH / 3)) y=$((Y + 8)) i
  case $action in
    drag-*)
      xdotool mousemove "$x" "$y" mousedown 1
      mouseHeld=yes
      for i in 1 2 3 4 5; do
        xdotool mousemove $((x + 4 * i)) $((y + 2 * i))
        sleep 0.05
      done
      ;;
    menu) xdotool mousemove $((X + 12)) $((Y + 10)) click 1 ;;  # the caption's icon
    click) xdotool mousemove "$x" "$y" click 1 ;;
  esac
  sleep 0.2
  exec {holder}>&-
  # The run goes on; the drag too, until the completion box has come.
  local box=""
  tries=0
  until box=$(window_shown_id "$kInformation"); do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || { fail "no completion box"; return 1; }
    [ -z "$mouseHeld" ] || xdotool mousemove $((x + 20 + tries % 30)) $((y + 10 + tries % 20))
    sleep 0.1
  done
  if [ "$action" = drag-release ]; then
    xdotool mouseup 1
    mouseHeld=""
  fi
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  # Still dragging while the program ends.
  tries=0
  while [ "$action" = drag-hold ] && kill -0 "$programPid" 2>/dev/null && [ "$tries" -lt 300 ]; do
    tries=$((tries + 1))
    xdotool mousemove $((x + tries % 30)) $((y + tries % 20))
    sleep 0.1
  done
  expect_exit 0 || return 1
  if [ -n "$mouseHeld" ]; then
    xdotool mouseup 1
    mouseHeld=""
  fi
  printf 'Name A: a@example.com\r\nOld One: old1@example.com\r\nOld Two: old2@example.com\r\n' \
    >"$work/$current.expected"
  same_bytes "$caseDir/AddressBook" "$work/$current.expected" || return 1
  same_bytes "$caseDir/AddressBook.bak" "$here/testdata/AddressBook" || return 1
  [ "$(ls -A "$caseDir")" = "$(printf '%s\n' AddressBook AddressBook.bak one.csv)" ] ||
    fail "files left: $(ls -A "$caseDir")"
}
test_drag_released_under_the_box() { window_action_case drag_released_under_the_box drag-release; }
test_drag_held_past_the_end() { window_action_case drag_held_past_the_end drag-hold; }
test_system_menu_open_at_the_end() { window_action_case system_menu_open_at_the_end menu; }
test_caption_clicked_during_the_run() {
  window_action_case caption_clicked_during_the_run click
}

# ---------------------------------------------------------------------------------------------

# The open dialog first, while it has no folder of an earlier run to go back to.
run_case test_no_argument_both_dialogs
run_case test_no_argument_cancelled
run_case test_open_dialog_shows_the_icon
run_case test_two_arguments
run_case test_one_argument_typed_name
run_case test_registry_data_folder
run_case test_adr_yes
run_case test_adr_no
run_case test_adr_escape
run_case test_adr_close_button
run_case test_charset_utf8_bom
run_case test_charset_utf16le
run_case test_csv_outlook
run_case test_csv_google
run_case test_csv_spreadsheet
run_case test_charset_vcard_yes
run_case test_charset_vcard_no
run_case test_charset_vcard_closed
run_case test_charset_option
run_case test_charset_android
run_case test_vcard_iphone_asked
run_case test_vcard_iphone_option
run_case test_vcard_android
run_case test_vcard_docomo
run_case test_vcard_windows_address_book
run_case test_charset_cp932
run_case test_ldif_thunderbird
run_case test_lf_line_ends
run_case test_nothing_found
run_case test_skip_existing
run_case test_dry_run
run_case test_registry_wrong_type
run_case test_source_held_open
run_case test_book_held_open
run_case test_book_read_only
run_case test_source_missing
run_case test_source_is_a_folder
run_case test_too_many_arguments
run_case test_unsupported_before_the_save_dialog
run_case test_source_as_the_book
run_case test_export_as_the_book_yes
run_case test_export_as_the_book_no
run_case test_export_as_the_book_closed
run_case test_large_import
run_case test_large_import_144_dpi
run_case test_drag_released_under_the_box
run_case test_drag_held_past_the_end
run_case test_system_menu_open_at_the_end
run_case test_caption_clicked_during_the_run

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
