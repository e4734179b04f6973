#!/bin/bash
# The bash completion (completion/korvane-tools.bash): sources it, then for
# a few command lines calls the completion function bash would call, with
# the words split as bash splits them (at spaces, and around '='), and
# compares what it offers with what it should offer, in a directory of
# files of every kind.
#
#   completion_test.sh SCRIPT
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch kv.phn OLD.PHN book.lst xlat866.bin win866.xlt 866win.xlt notes.txt contacts.vcf \
  contacts.csv
mkdir sub

# shellcheck source=/dev/null
. "$script" || exit 1
failures=0

# Splits LINE into COMP_WORDS as bash does with '=' in COMP_WORDBREAKS.
split_line() {
  local line=$1 word
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
}

# check LINE [OFFERED...]: what completing at the end of LINE offers.
check() {
  local line=$1 function
  shift
  split_line "$line"
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' offers [$got], not [$want]"
    failures=$((failures + 1))
  fi
}

# bookvert: a phone book, then a listing; the other way round with -R
# anywhere; the formats of --export and --import.
check "bookvert " kv.phn OLD.PHN sub
check "bookvert kv.phn " book.lst sub
check "bookvert -R " book.lst sub
check "bookvert book.lst -R " kv.phn OLD.PHN sub
check "bookvert k" kv.phn
check "bookvert kv.phn book.lst "
check "bookvert --check kv.phn "
check "bookvert --edit " kv.phn OLD.PHN sub
check "bookvert --edit kv.phn "
check "bookvert --ed" --edit
check "bookvert --ch" --charset= --check
check "bookvert --suff" --suffix=
check "bookvert --charset=KOI" KOI8-R KOI8-U
check "bookvert --codepage=85" 850 852 855 857
check "bookvert --backup=n" none numbered nil never
check "bookvert --backup=" none off numbered t existing nil simple never
check "bookvert --export=csv" csv csv-google csv-outlook
check "bookvert --export=vcard4 kv.phn " contacts.vcf sub
check "bookvert --export=csv-google kv.phn " contacts.csv sub
check "bookvert --import=" vcard csv
check "bookvert --import=csv " contacts.csv sub
check "bookvert --import=vcard contacts.vcf " book.lst sub
check "bookvert --in" --input-charset=
check "bookvert --input-charset=KOI" KOI8-R KOI8-U
check "bookvert --rep" --replace-unmappable
check "bookvert --suffix="

# mapforge: an XLAT file, or with character sets the table to write.
check "mapforge " xlat866.bin sub
check "mapforge xlat866.bin "
check "mapforge --from=CP1251 --to=CP866 " 866win.xlt win866.xlt sub
check "mapforge --to=KOI" KOI8-R KOI8-U
check "mapforge --unmapped=" lookalike reversible subst= fail
check "mapforge --u" --unmapped=
check "mapforge --backup=s" simple

# tabflip: two tables, or one after --check or --dump.
check "tabflip " 866win.xlt win866.xlt sub
check "tabflip win866.xlt " 866win.xlt win866.xlt sub
check "tabflip win866.xlt 866win.xlt "
check "tabflip --check win866.xlt "
check "tabflip --dump " 866win.xlt win866.xlt sub
check "tabflip --dump win866.xlt --from=KOI" KOI8-R KOI8-U
check "tabflip -" --check --dump --from= --to= --backup --backup= --suffix= --help --version
# No table begins with n: every file that does.
check "tabflip n" notes.txt

if ((failures > 0)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "completion: all checks passed"
