#!/usr/bin/env bash
# Runs every fuzz target for the given seconds, one after another, and prints
# executions, coverage and findings per target.
#   fuzz/run.sh BUILD_FOLDER SECONDS [TARGET...]
# Each target starts from its seed corpus (fuzz/corpus/<name>) and keeps what
# it finds in BUILD_FOLDER/fuzz-corpus/<name>; crashes, hangs (-timeout) and
# out-of-memory inputs (-rss_limit_mb) go to BUILD_FOLDER/fuzz-findings/<name>.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
seconds="${2:?seconds per target}"
shift 2
timeout_s="${FUZZ_TIMEOUT:-20}"
rss_mb="${FUZZ_RSS_MB:-2048}"
runs="${FUZZ_RUNS:-}"   # also stop after this many executions when set
bin="$build/fuzz"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/*_fuzz; do [ -x "$f" ] && targets+=("$(basename "$f" _fuzz)"); done
fi
dict_for() {
  case "$1" in
    worldtuner_tagfile) echo "$here/dict/tag.dict" ;;
    worldtuner_script) echo "$here/dict/script.dict" ;;
    heightmap) echo "$here/dict/heightmap.dict" ;;
    ini|vistaglide_project|vistaglide_commands|bandloom_bl2|bandloom_state|bandloom_language) echo "$here/dict/ini.dict" ;;
  esac
}
status=0
rows=()
for t in "${targets[@]}"; do
  exe="$bin/${t}_fuzz"
  [ -x "$exe" ] || { echo "fuzz: no target $exe (run make fuzz)" >&2; status=1; continue; }
  work="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  mkdir -p "$work" "$findings"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$(dirname "$log")"
  args=(-max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb="$rss_mb" -print_final_stats=1
        -artifact_prefix="$findings/")
  dict="$(dict_for "$t")"
  [ -n "$dict" ] && args+=(-dict="$dict")
  [ -n "$runs" ] && args+=(-runs="$runs")
  echo "fuzz: $t for ${seconds}s" >&2
  start=$(date +%s)
  /usr/bin/time -f '%U %S' -o "$log.cpu" "$exe" "${args[@]}" "$work" "$here/corpus/$t" > "$log" 2>&1
  rc=$?
  wall=$(( $(date +%s) - start ))
  cpu="$(awk 'END { printf "%d", $1 + $2 }' "$log.cpu" 2>/dev/null)"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
  found="$(find "$findings" -type f | wc -l)"
  rows+=("$(printf '%-22s %12s %8s %9s %6s %7s %7s' "$t" "${execs:-?}" "${cov:-?}" "$found" "$rc" "$wall" "${cpu:-?}")")
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    grep -m3 -E 'ERROR|SUMMARY|runtime error' "$log" >&2
  fi
done
printf '%-22s %12s %8s %9s %6s %7s %7s\n' target executions coverage findings exit wall_s cpu_s
printf '%s\n' "${rows[@]}"
exit $status
