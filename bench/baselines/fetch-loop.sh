#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What a user runs instead of VORKAP's downloads: the same wget commands in a shell loop,
# the repository's index first, then one archive per name.
#     fetch-loop.sh WGET URL NAMES DOWNLOAD_DIR   (URL ending in "/", NAMES one a line)
wget=$1 url=$2 names=$3 dir=$4
"$wget" -q -O index.lst "${url}index.lst" || echo "no index from $url"
while read -r name; do
  "$wget" -q -O "$dir/$name.zip" "$url$name.zip" || echo "failed $name"
done <"$names"
rm -f index.lst
