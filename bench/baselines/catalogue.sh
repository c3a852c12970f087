#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What a user runs instead of VORKAP: fetch every repository's index with wget, join them
# with the installed-package list in awk (the first repository that lists a package wins),
# and fetch the archive of every package whose version differs.
#     catalogue.sh WGET LIST DOWNLOAD_DIR URL...   (each URL ending in "/")
wget=$1 list=$2 dir=$3
shift 3
here=$(dirname "$0")
number=0 indexes="" urls=""
for url in "$@"; do
  number=$((number + 1))
  if "$wget" -q -O "index$number.lst" "${url}index.lst"; then
    indexes="$indexes index$number.lst" urls="$urls $url"
  else
    echo "no index from $url"
  fi
done
# shellcheck disable=SC2086 # the index names hold no blanks
awk -v urls="$urls" -v dir="$dir" -f "$here/join.awk" $indexes "$list" |
  while read -r url output; do
    echo "fetching $url"
    "$wget" -q -O "$output" "$url" || echo "failed $url"
  done
rm -f index*.lst
