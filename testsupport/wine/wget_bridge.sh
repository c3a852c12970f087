#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# wget_bridge.sh STATUS-FILE WGET-ARGUMENTS...: run by wget_bridge.exe under Wine. Both
# STATUS-FILE and the path after -O arrive as Windows paths; winepath turns them into Unix
# ones. Runs the real wget (TEST_REAL_WGET, default /usr/bin/wget) and writes its exit
# status to STATUS-FILE, since Wine neither waits for this script nor reports its status.
# The status is written under another name and renamed, so it appears whole or not at all.
set -u
windows_paths=("$1")
shift
out_index=-1
args=("$@")
for i in "${!args[@]}"; do
  if [[ "${args[$i]}" == -O?* ]]; then
    out_index=$i
    windows_paths+=("${args[$i]#-O}")
  fi
done
mapfile -t unix_paths < <(/usr/bin/winepath -u "${windows_paths[@]}" 2>/dev/null)
status_file=${unix_paths[0]:-}
if [[ $out_index -ge 0 ]]; then
  args[$out_index]="-O${unix_paths[1]:-}"
fi
"${TEST_REAL_WGET:-/usr/bin/wget}" "${args[@]}"
status=$?
if [[ -n "$status_file" ]]; then
  echo "$status" >"$status_file.part" && mv -f "$status_file.part" "$status_file"
fi
exit "$status"
