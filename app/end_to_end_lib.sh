# Shared by the end-to-end test scripts, which source it after setting nothing:
#   source end_to_end_lib.sh "$1"    (the path of the built program)
# Each test runs the program in $work/run with a fresh home and registry file.

program=$(realpath "$1")
failures=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs the program; its standard input is $input, its locale $locale (Japanese by default).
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

registry_file() { echo "$work/config/selvane-import/registry.reg"; }

expect_status() { [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1"; }

# The file holds exactly the bytes (printf format).
expect_bytes() {
  local file=$1 format=$2 what=$3
  if ! cmp -s "$file" <(printf "$format"); then
    fail "$what: $file holds $(od -An -c "$file" 2>/dev/null | tr -s ' ' | head -c 400)"
  fi
}

# The book is the dated group header (local time, so only its form is checked), then exactly the
# bytes (printf format).
expect_grouped_book() {
  local file=$1 format=$2 what=$3
  head -c 26 "$file" | grep -Eq '^GROUP Import[0-9]{12}'$'\r$' || fail "$what: no group header"
  if ! cmp -s <(tail -c +27 "$file") <(printf "$format"); then
    fail "$what: after the header $file holds $(tail -c +27 "$file" | od -An -c | tr -s ' ' |
      head -c 400)"
  fi
}

expect_contains() {
  case "$1" in *"$2"*) ;; *) fail "$3: expected to find '$2' in: $1" ;; esac
}

# The run folder holds exactly these names ("a b ").
expect_files() {
  local found
  found=$(ls -A "$work/run" | sort | tr '\n' ' ')
  [ "$found" = "$1" ] || fail "$2: files left: $found"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures end-to-end check(s) failed" >&2
    exit 1
  fi
  echo "All end-to-end checks passed."
}
