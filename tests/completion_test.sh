#!/bin/bash
# The bash completion: each line completed as bash would hand it over (its
# words split at blanks and at the word break characters "=" and ":"), and
# the candidates checked.
set -uo pipefail
script=$1 # as tools/make_completion made it
# The words of -format=, one of each format of the table, as make_completion puts them in.
read -ra format_words <<< "$("$2" --format-words)"
[ "${format_words[0]:-}" = raw ] || { echo "FAIL: the format words do not begin with raw: ${format_words[*]}"; exit 1; }
source "$script"
[ "$(complete -p emuload)" = "complete -o default -F _emuload emuload" ] || { echo "FAIL: not registered"; exit 1; }

# The machine's own ppdev nodes, as the completion finds them.
expected_nodes=$(ls -d /dev/parport[0-9]* 2> /dev/null)
[ "$(_emuload_port_nodes)" = "$expected_nodes" ] || { echo "FAIL: ppdev nodes: $(_emuload_port_nodes)"; exit 1; }
# From here on, a machine with two.
_emuload_port_nodes() { printf '%s\n' /dev/parport0 /dev/parport1; }

# split LINE: COMP_WORDS and COMP_CWORD for LINE with the cursor at its end.
split() {
  local line=$1 word="" c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [ "$c" = " " ]; then
      [ -n "$word" ] && COMP_WORDS+=("$word")
      word=""
    elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      [ -n "$word" ] && COMP_WORDS+=("$word")
      # A run of break characters is one word.
      if ((${#COMP_WORDS[@]})) && [[ ${line:i-1:1} == "$c" ]]; then COMP_WORDS[-1]+=$c; else COMP_WORDS+=("$c"); fi
      word=""
    else
      word+=$c
    fi
  done
  if [ -n "$word" ] || [ "${line: -1}" = " " ]; then COMP_WORDS+=("$word"); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
}

failed=0
# expect LINE CANDIDATE...: completing LINE offers exactly the candidates.
expect() {
  local line=$1
  shift
  split "$line"
  COMPREPLY=()
  _emuload emuload "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want=$(printf '%s\n' "$@" | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' gives [${got//$'\n'/ }], not [${want//$'\n'/ }]"
    failed=1
  fi
}

COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
# The first argument: the runs and listings; a file name is left to readline.
expect "emuload -" -test -reset --help -h -help "-?" --version -version -ports -info
expect "emuload -r" -reset
expect "emuload -p" -ports
expect "emuload --" --help --version
expect "emuload "
expect "emuload ima"
# The options after it.
expect "emuload image.bin -" -slow -nosound -watch -port= -base= -fill= -format=
expect "emuload image.bin -slow -n" -nosound
expect "emuload -reset -p" -port=
expect "emuload -test -w" -watch
# -port= values, without what readline keeps of the word (up to "=" or ":").
# Every port device's words, as the table gave them to the script, the
# built-in devices' among them in their order.
port_words=$(grep -o 'compgen -W "[^$]*\$(_emuload_port_nodes)' "$script" | sed 's/^compgen -W "//; s/ \$(_emuload_port_nodes)$//')
rest=" $port_words "
for pair in "sim sim:" "io io:" "ftdi ftdi:" "gpio gpio:" "serial:"; do
  if [[ $rest != *" $pair "* ]]; then
    echo "FAIL: the port words [$port_words] lack \"$pair\" there"
    failed=1
    break
  fi
  rest=${rest#*" $pair"}
done
# shellcheck disable=SC2086 # one candidate per word
expect "emuload image.bin -port=" $port_words /dev/parport0 /dev/parport1
expect "emuload image.bin -port=s" serial: sim sim:
expect "emuload -reset -port=se" serial:
expect "emuload -reset -port=i" io io:
expect "emuload -reset -slow -port=ft" ftdi ftdi:
expect "emuload -reset -port=x"
expect "emuload -reset -port=g" gpio gpio:
# A memory file or a device path: readline's own file name completion.
expect "emuload image.bin -port=sim:bo"
expect "emuload image.bin -port=/dev/par"
# A number starts as hexadecimal; the formats are the table's words.
expect "emuload image.bin -base=" 0x
expect "emuload image.bin -fill=0" 0x
expect "emuload image.bin -fill=25"
expect "emuload -info image.bin -format=" "${format_words[@]}"
expect "emuload image.bin -format=s" srec
# Where "=" and ":" are no word breaks, the whole word is replaced.
COMP_WORDBREAKS=$' \t\n"\'><;|&('
expect "emuload image.bin -port=s" -port=serial: -port=sim -port=sim:
expect "emuload image.bin -p" -port=
expect "emuload image.bin -base=" -base=0x
expect "emuload image.bin -format=e" -format=elf

[ "$failed" = 0 ] || exit 1
echo "completion: first words, options and -port= values as expected"
