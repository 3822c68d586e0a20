# Shared by run-short and run-long: configure and build the clang fuzz tree, then run targets.
# Sourced with `root` set to the source tree.

FUZZ_TARGETS=(image_file image_load fat_unpack fat_load layout directory_walk fault_plan script command_line map_file)

# fuzz_build BUILD_DIR: configures (once) and builds every target.
fuzz_build() {
  local build=$1
  if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 ||
      { cat "$build.configure.log"; return 1; }
  fi
  cmake --build "$build" -j "${JOBS:-$(nproc)}" >"$build.build.log" 2>&1 ||
    { tail -50 "$build.build.log"; return 1; }
}

# fuzz_replay BUILD_DIR TARGET: runs every regression case of the target once.
fuzz_replay() {
  local build=$1 target=$2 dir=$root/fuzz/regressions/$2
  [[ -d $dir ]] || return 0
  local cases=("$dir"/*)
  [[ -e ${cases[0]} ]] || return 0
  "$build/fuzz_$target" -runs=1 "${cases[@]}" >"$build/logs/$target.replay.log" 2>&1 ||
    { echo "fuzz.$target: a regression case fails again:"; tail -40 "$build/logs/$target.replay.log"; return 1; }
}

# fuzz_run BUILD_DIR TARGET SECONDS: fuzzes from the seeds (new inputs go to the build tree's
# work corpus, never to fuzz/corpus); a crash is kept as BUILD_DIR/artifacts/TARGET-crash-*.
fuzz_run() {
  local build=$1 target=$2 seconds=$3
  local work=$build/work/$target dict=$root/fuzz/dict/$target.dict extra=()
  mkdir -p "$work" "$build/artifacts"
  [[ -f $dict ]] && extra+=("-dict=$dict")
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 "${extra[@]}" \
    "$work" "$root/fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1 ||
    { echo "fuzz.$target: failed; the input is in $build/artifacts/ (copy it to fuzz/regressions/$target/ once fixed):";
      grep -v '^INFO\|^#' "$build/logs/$target.log" | tail -40; return 1; }
  echo "fuzz.$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$') runs in ${seconds} s, no failure"
}

# fuzz_all BUILD_DIR SECONDS: replays the regressions, then fuzzes every target in parallel.
fuzz_all() {
  local build=$1 seconds=$2 failed=0 pids=() target
  mkdir -p "$build/logs"
  for target in "${FUZZ_TARGETS[@]}"; do
    [[ -x $build/fuzz_$target ]] || { echo "fuzz.$target: not built"; failed=1; continue; }
    fuzz_replay "$build" "$target" || failed=1
  done
  for target in "${FUZZ_TARGETS[@]}"; do
    fuzz_run "$build" "$target" "$seconds" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  return $failed
}
