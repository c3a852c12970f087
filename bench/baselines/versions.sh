#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What a user runs instead of TANDEL: the first "Version:" line of every metadata file,
# turned by sed into the same NAME,VERSION CR LF records.
#     versions.sh DOSDIR OUTPUT        (OUTPUT an absolute path)
cd "$1/APPINFO" || exit 1
grep -m1 -H '^Version:' -- *.LSM |
  sed -e 's/\.LSM:Version:[[:blank:]]*/,/' -e 's/\r*$/\r/' >"$2"
