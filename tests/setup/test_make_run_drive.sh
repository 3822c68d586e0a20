#!/bin/bash
# `make run DRIVE=PATH` hands PATH to the program as one argument, blanks and quotes included.
#   test_make_run_drive.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: test_make_run_drive.sh SOURCE_DIR}
status=0
for drive in "my disk.img" "it's a disk.img" '/tmp/two  blanks/"quoted".img' '$HOME.img'; do
  # The last command make would run, without running anything.
  command=$(make -s -n -C "$source_dir" run DRIVE="$drive" | tail -n 1)
  case $command in
    ./build/release/sectorix\ *) ;;
    *) echo "FAIL: unexpected command: $command" >&2; status=1; continue ;;
  esac
  eval "set -- ${command#* }"
  if [ $# -ne 1 ] || [ "$1" != "$drive" ]; then
    echo "FAIL: DRIVE='$drive' became $# argument(s): $*" >&2
    status=1
  fi
done
exit $status
