#!/usr/bin/env bash
# CTest's fixture of the app.QuietStart tests: the program's sample data set
# (the logo movie in it), written once per test run by the sample data
# builder instead of once in each test that starts the program on it:
#   ProgramSampleData.sh BUILDER FOLDER
# The set is written into a folder of its own, stamped last (the builder's
# size and time stamp, each file with its size) and renamed into place whole.
# A set whose stamp names the builder as it is now and whose files match it
# is left as it is; anything else is written again.
set -u
builder=$1
folder=$2
stamp_name=.builder-stamp

stamp_of() {  # the stamp of the set in $1, written by $builder
  echo "builder $(stat -c '%s %.9Y' "$builder") $builder"
  (cd "$1" && find . -type f ! -name "$stamp_name*" -printf 'f %s %p\n' | LC_ALL=C sort)
}

if [ -f "$folder/$stamp_name" ] && [ "$(cat "$folder/$stamp_name")" = "$(stamp_of "$folder")" ]; then
  echo "ProgramSampleData: $folder: up to date"
  exit 0
fi
part="$folder.part$$"
old="$folder.old$$"
rm -rf "$part" "$old"
if ! "$builder" "$part"; then
  rm -rf "$part"
  echo "FAIL: the sample data builder could not write $part"
  exit 1
fi
stamp_of "$part" >"$part/$stamp_name.part" && mv "$part/$stamp_name.part" "$part/$stamp_name"
[ -e "$folder" ] && mv "$folder" "$old"
mv "$part" "$folder" || { rm -rf "$part"; echo "FAIL: cannot move $part into place"; exit 1; }
rm -rf "$old"
echo "ProgramSampleData: $folder: written"
