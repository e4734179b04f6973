# The zsh completion (completion/_korvane_tools): an interactive zsh on a
# pseudo-terminal (zpty) with the completion in its fpath completes a few
# command lines, and what it offers (every compadd, recorded) is compared
# with what it should offer, in a directory of files of every kind.
#
#   zsh -f zsh_completion_test.zsh COMPLETION_DIR
zmodload zsh/zpty || exit 77
completion_dir=${1:A}
scratch=$(mktemp -d) || exit 1
trap 'zpty -d shell 2>/dev/null; rm -rf $scratch' EXIT
mkdir $scratch/files $scratch/files/sub
touch $scratch/files/{kv.phn,OLD.PHN,book.lst,xlat866.bin,win866.xlt,notes.txt,contacts.vcf}

zpty -b shell zsh -f -i
# Every match offered goes to $scratch/matches.
zpty -w shell "fpath=($completion_dir \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "cd $scratch/files; compadd() { builtin compadd \"\$@\"; local -a m;" \
  "builtin compadd -O m \"\$@\"; print -l -- \"\${m[@]}\" >>$scratch/matches }"

# Waits for `file` to appear, at most 10 s.
wait_for() {
  local tries
  for tries in {1..100}; do
    [[ -e $1 ]] && return 0
    sleep 0.1
  done
  return 1
}

# Typed ahead of the first prompt, a tab may be lost: the checks begin once
# the shell has answered.
zpty -w shell "print >$scratch/ready"
wait_for $scratch/ready || { print "FAIL: the shell did not start"; exit 1; }

failures=0
# check LINE [OFFERED...]: what completing at the end of LINE offers. The
# completion is done before the shell reads the line that follows it.
check() {
  local line=$1
  shift
  rm -f $scratch/matches $scratch/done
  zpty -n -w shell "$line"$'\t'
  zpty -w shell $'\C-u'"print >$scratch/done"
  if ! wait_for $scratch/done; then
    print "FAIL: '$line': the shell did not answer"
    ((failures++))
    return
  fi
  local -a got want
  got=(${(ou)${(f)"$(cat $scratch/matches 2>/dev/null)"}})
  want=(${(ou)@})
  if [[ ${(j: :)got} != ${(j: :)want} ]]; then
    print "FAIL: '$line' offers [${(j: :)got}], not [${(j: :)want}]"
    ((failures++))
  fi
}

check "bookvert " OLD.PHN kv.phn sub
check "bookvert kv.phn " book.lst sub
check "bookvert -R " book.lst sub
check "bookvert --ch" --charset --check
check "bookvert --edit " OLD.PHN kv.phn sub
check "bookvert --ed" --edit
check "bookvert --backup=" existing never nil none numbered off simple t
check "bookvert --import=vcard " contacts.vcf sub
check "mapforge " sub xlat866.bin
check "mapforge --from=CP1251 --to=CP866 " sub win866.xlt
check "tabflip --to=KOI" KOI8-R KOI8-U
check "tabflip win866.xlt " sub win866.xlt

if ((failures > 0)); then
  print "$failures zsh completion checks failed"
  exit 1
fi
print "zsh completion: all checks passed"
