#!/bin/sh
# windows_zip.sh ZIP STAGING "PROGRAM;..." "TEXT;..." "MANPAGE;..." "SAMPLE;..."
# Packs the Windows programs with the texts (CR LF), the manual pages
# rendered as plain text (no overstrike, no escape sequences) and the sample
# files, byte for byte, in examples/.
set -eu
zip_file=$1 staging=$2 programs=$3 texts=$4 pages=$5 samples=$6
rm -rf "$staging" "$zip_file"
mkdir -p "$staging/examples"
old_ifs=$IFS
IFS=';'
for program in $programs; do cp "$program" "$staging/"; done
for sample in $samples; do cp "$sample" "$staging/examples/"; done
for text in $texts; do
  name=$(basename "$text")
  case $name in *.*) ;; *) name=$name.txt ;; esac
  sed 's/\r*$/\r/' "$text" >"$staging/$name"
done
for page in $pages; do
  name=$(basename "$page" .1).txt
  IFS=$old_ifs
  GROFF_NO_SGR=1 groff -man -Tascii -P-c -P-b -P-o -P-u "$page" | sed 's/\r*$/\r/' >"$staging/$name"
  IFS=';'
done
IFS=$old_ifs
cd "$staging"
zip -q -X -D -r "$zip_file" .
