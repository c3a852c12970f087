# SPDX-License-Identifier: GPL-2.0-or-later
# Joins repository indexes (first, in repository order) with an installed-package list
# (last): prints "URL OUTPUT" for every package whose version in the first index that lists
# it differs from the installed one, and a line for every package that no index lists.
BEGIN { FS = "\t"; indexes = split(urls, base, " ") }
FNR == 1 { file++ }
file <= indexes {
  if (FNR == 1) {
    if (substr($0, 1, 9) != "FD-REPOv1") { print "bad index " base[file]; exit 1 }
    next
  }
  if (!($1 in version)) { version[$1] = $2; repo[$1] = file }
  next
}
{
  sub(/\r$/, "")
  comma = index($0, ",")
  name = tolower(comma ? substr($0, 1, comma - 1) : $0)
  installed = comma ? substr($0, comma + 1) : ""
  sub(/,.*/, "", installed)
  if (!(name in version)) print "missing " name
  else if (version[name] != installed) print base[repo[name]] name ".zip", dir "/" name ".zip"
}
