# bash completion for bookvert, mapforge and tabflip, the Korvane tools:
# their options and option values, and files by the extensions each place
# on the command line takes (.phn, .lst, .bin, .xlt, .vcf, .csv, in any
# case), with directories to go into. Where no file of the kind is there,
# every file is offered.
#
# Installed as completions/bookvert, completions/mapforge and
# completions/tabflip, so that bash-completion loads it for any of the
# three; it needs bash 4 and nothing of bash-completion itself.

# The words of the line with the '=' that bash splits off joined again
# ("--charset", "=", "UT" is "--charset=UT"); sets _korvane_words and
# _korvane_cword.
_korvane_join_words()
{
    _korvane_words=()
    _korvane_cword=0
    local i word
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        local last=$((${#_korvane_words[@]} - 1))
        if ((i > 0)) && [[ $word == "=" || ${COMP_WORDS[i - 1]} == "=" ]] && ((last > 0)); then
            _korvane_words[last]+=$word
        else
            _korvane_words+=("$word")
        fi
        ((i == COMP_CWORD)) && _korvane_cword=$((${#_korvane_words[@]} - 1))
    done
}

# Options beginning with $1; one ending in '=' takes its value without a
# space between.
_korvane_options()
{
    mapfile -t COMPREPLY < <(compgen -W "$2" -- "$1")
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

# The values in $2 that begin with the part of $1 after '='.
_korvane_values()
{
    mapfile -t COMPREPLY < <(compgen -W "$2" -- "${1#*=}")
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

# Directories and the files ending in one of the extensions $2... that
# begin with $1; every file when there is none of those.
_korvane_files()
{
    local cur=$1 name ext lower found=0
    shift
    local -a names
    mapfile -t names < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    for name in "${names[@]}"; do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
            continue
        fi
        lower=${name,,}
        for ext in "$@"; do
            if [[ $lower == *."$ext" ]]; then
                COMPREPLY+=("$name")
                found=1
                break
            fi
        done
    done
    if ((!found)); then
        COMPREPLY=("${names[@]}")
    fi
}

_korvane_backup_words="none off numbered t existing nil simple never"

# Whether one of the words other than the current one is $1, or begins with
# it when $1 ends in '*'.
_korvane_has()
{
    local i
    for ((i = 1; i < ${#_korvane_words[@]}; i++)); do
        ((i == _korvane_cword)) && continue
        # shellcheck disable=SC2053
        [[ ${_korvane_words[i]} == $1 ]] && return 0
    done
    return 1
}

# The value of the option $1 (as "--export=") in the other words, the last
# one given.
_korvane_value()
{
    local i value=
    for ((i = 1; i < ${#_korvane_words[@]}; i++)); do
        ((i == _korvane_cword)) && continue
        [[ ${_korvane_words[i]} == "$1"* ]] && value=${_korvane_words[i]#"$1"}
    done
    printf '%s' "$value"
}

# How many file names stand before the current word.
_korvane_file_count()
{
    local i count=0
    for ((i = 1; i < _korvane_cword; i++)); do
        [[ ${_korvane_words[i]} == -?* ]] || count=$((count + 1))
    done
    printf '%d' "$count"
}

# The character sets mapforge and tabflip have built in.
_korvane_sets="CP437 CP850 CP852 CP855 CP866 CP1125 CP1250 CP1251 CP1252 KOI8-R KOI8-U \
ISO-8859-5 MAC-CYRILLIC"

# The values of the options all three programs have: --backup's words, and
# nothing to offer for --suffix. False when `cur` is neither.
_korvane_common_value()
{
    case $1 in
        --backup=*) _korvane_values "$1" "$_korvane_backup_words" ;;
        --suffix=*) ;;
        *) return 1 ;;
    esac
}

_korvane_bookvert()
{
    _korvane_join_words
    local cur=${_korvane_words[_korvane_cword]}
    COMPREPLY=()
    _korvane_common_value "$cur" && return
    case $cur in
        --charset=* | --input-charset=*)
            _korvane_values "$cur" "UTF-8 UTF-16 KOI8-R KOI8-U CP1251 CP866 CP437 CP850 \
ISO-8859-5 MAC-CYRILLIC"
            return ;;
        --codepage=*)
            _korvane_values "$cur" "866 437 850 852 855 857 862 1125"
            return ;;
        --export=*)
            _korvane_values "$cur" "vcard vcard4 csv csv-google csv-outlook"
            return ;;
        --import=*)
            _korvane_values "$cur" "vcard csv"
            return ;;
        -*)
            _korvane_options "$cur" "-R --charset= --codepage= --check --edit --backup --backup= \
--suffix= --export= --import= --input-charset= --replace-unmappable --help --version"
            return ;;
    esac
    local files exported imported input output
    files=$(_korvane_file_count)
    exported=$(_korvane_value --export=)
    imported=$(_korvane_value --import=)
    if ((files >= 2)) || { ((files >= 1)) && { _korvane_has --check || _korvane_has --edit; }; }; then
        return
    fi
    if [[ -n $imported ]]; then
        input=vcf output=lst
        [[ $imported == csv ]] && input=csv
    elif [[ -n $exported ]]; then
        input=phn output=vcf
        [[ $exported == csv* ]] && output=csv
    elif _korvane_has '-[Rr]*'; then
        input=lst output=phn
    else
        input=phn output=lst
    fi
    if ((files == 0)); then
        _korvane_files "$cur" "$input"
    else
        _korvane_files "$cur" "$output"
    fi
}

_korvane_mapforge()
{
    _korvane_join_words
    local cur=${_korvane_words[_korvane_cword]}
    COMPREPLY=()
    _korvane_common_value "$cur" && return
    case $cur in
        --from=* | --to=*)
            _korvane_values "$cur" "$_korvane_sets"
            return ;;
        --unmapped=*)
            _korvane_values "$cur" "lookalike reversible subst= fail"
            return ;;
        -*)
            _korvane_options "$cur" "--from= --to= --unmapped= --backup --backup= --suffix= \
--help --version"
            return ;;
    esac
    (($(_korvane_file_count) >= 1)) && return
    # A table from two character sets names its output; else the input is
    # an XLAT file.
    if _korvane_has '--from=*' || _korvane_has '--to=*' || _korvane_has '--unmapped=*'; then
        _korvane_files "$cur" xlt
    else
        _korvane_files "$cur" bin
    fi
}

_korvane_tabflip()
{
    _korvane_join_words
    local cur=${_korvane_words[_korvane_cword]}
    COMPREPLY=()
    _korvane_common_value "$cur" && return
    case $cur in
        --from=* | --to=*)
            _korvane_values "$cur" "$_korvane_sets"
            return ;;
        -*)
            _korvane_options "$cur" "--check --dump --from= --to= --backup --backup= --suffix= \
--help --version"
            return ;;
    esac
    local files
    files=$(_korvane_file_count)
    if ((files >= 2)) || { ((files >= 1)) && { _korvane_has --check || _korvane_has --dump; }; }; then
        return
    fi
    _korvane_files "$cur" xlt
}

complete -F _korvane_bookvert bookvert
complete -F _korvane_mapforge mapforge
complete -F _korvane_tabflip tabflip
