#!/usr/bin/env bash
# Runs the project's scanner (build/bench/scan_tree) beside the peer tools on the
# trees of ../shared/bench (mktree.py), every comparison in one hyperfine series.
#
#   bench/scan_peers.sh setup          build limit_walker, make tree-200k and tree-1m
#   bench/scan_peers.sh scan 200k|1m   warm, 8 CPUs: du -s, gdu -n -p, limit_walker -t 8, scan_tree
#   bench/scan_peers.sh scan2 200k|1m  warm, pinned to 2 CPUs (taskset -c 0,1)
#   bench/scan_peers.sh cold 200k|1m   page cache dropped before every run (root only, skipped
#                                      otherwise): gdu -n -p, limit_walker -t 64, scan_tree,
#                                      scan_tree -t 64
#   bench/scan_peers.sh mem 200k|1m    peak RSS of each, one run each
#   bench/scan_peers.sh root           the whole root file system, the page cache dropped
#                                      before every run (root only): the app's start-up walk
#                                      (scan_tree --volume /: the home folder and the top-level
#                                      folders on /) against gdu -n -p -x / (all of /, not
#                                      crossing into other file systems); time and peak RSS
#                                      of each run, then the medians (ROOT_RUNS, default 3)
#   bench/scan_peers.sh lighten 200k|1m resident memory of the scanner's result: kept,
#                                      lightened, dropped
#
# Environment: BENCH_ROOT (default ${TMPDIR:-/tmp}/scanbench-scan), SHARED (the
# shared bench folder), BUILD (the build folder), RUNS (10), WARMUP (1), COLD_RUNS (5).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SHARED="${SHARED:-$HERE/../../shared/bench}"
BUILD="${BUILD:-$HERE/../build}"
BENCH_ROOT="${BENCH_ROOT:-${TMPDIR:-/tmp}/scanbench-scan}"
RUNS="${RUNS:-10}"
WARMUP="${WARMUP:-1}"
NEEDS="bench/scan_peers.sh needs the shared bench folder (SHARED, default ../shared/bench, with limit_walker.cpp and mktree.py), a build with bench/scan_tree (BUILD, default build) and the peer tools: apt-get install hyperfine gdu python3 g++"

case "${1:-}" in
  setup|scan|scan2|cold|mem|root)
    ok=1
    [ -f "$SHARED/limit_walker.cpp" ] && [ -f "$SHARED/mktree.py" ] || ok=0
    [ -x "$BUILD/bench/scan_tree" ] || ok=0
    for tool in hyperfine gdu du python3 g++ taskset setpriv; do command -v "$tool" >/dev/null || ok=0; done
    [ "$ok" = 1 ] || { echo "$NEEDS" >&2; exit 2; }
    ;;
esac
SCAN="$(cd "$BUILD/bench" 2>/dev/null && pwd)/scan_tree"
LW="$BENCH_ROOT/bin/limit_walker"
mkdir -p "$BENCH_ROOT/results"

# As root, drop the capabilities that bypass folder permissions (as the shared run.sh does).
NOCAP=""
if [ "$(id -u)" = 0 ]; then
  NOCAP="setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-all --"
fi

tree_of() {
  case "${1:-}" in 200k) echo tree-200k ;; 1m) echo tree-1m ;; *) echo "size: 200k or 1m" >&2; exit 2 ;; esac
}

hf() {
  local name="$1"; shift
  (cd "$BENCH_ROOT" && hyperfine -N -i --style basic --warmup "$WARMUP" --runs "$RUNS" \
     --export-json "$BENCH_ROOT/results/$name.json" "$@")
}

case "${1:-}" in
  setup)
    mkdir -p "$BENCH_ROOT/bin"
    g++ -O2 -pthread -o "$LW" "$SHARED/limit_walker.cpp"
    [ -d "$BENCH_ROOT/tree-200k" ] || python3 "$SHARED/mktree.py" tree "$BENCH_ROOT/tree-200k" --files 200000
    [ -d "$BENCH_ROOT/tree-1m" ] || python3 "$SHARED/mktree.py" tree "$BENCH_ROOT/tree-1m" --files 1000000
    ;;
  scan)
    t=$(tree_of "${2:-}")
    hf "scan-$2-warm" "$NOCAP du -s $t" "$NOCAP gdu -n -p $t" "$NOCAP $LW -t 8 $t" "$NOCAP $SCAN -t 8 $t"
    ;;
  scan2)
    t=$(tree_of "${2:-}")
    p="taskset -c 0,1"
    hf "scan-$2-2cpu" "$p $NOCAP du -s $t" "$p $NOCAP gdu -n -p $t" "$p $NOCAP $LW -t 2 $t" "$p $NOCAP $SCAN $t"
    ;;
  cold)
    t=$(tree_of "${2:-}")
    # Dropping the page cache needs root; anyone else gets the warm series only.
    if [ "$(id -u)" != 0 ] || ! sh -c 'echo 3 > /proc/sys/vm/drop_caches' 2>/dev/null; then
      echo "cold series skipped: dropping the page cache needs root" >&2; exit 0
    fi
    (cd "$BENCH_ROOT" && hyperfine -N -i --style basic --runs "${COLD_RUNS:-5}" \
       --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'" \
       --export-json "$BENCH_ROOT/results/scan-$2-cold.json" \
       "$NOCAP gdu -n -p $t" "$NOCAP $LW -t 64 $t" "$NOCAP $SCAN $t" "$NOCAP $SCAN -t 64 $t")
    ;;
  mem)
    t=$(tree_of "${2:-}")
    cd "$BENCH_ROOT"
    for c in "du -s" "gdu -n -p" "$LW -t 8" "$SCAN -t 8"; do
      /usr/bin/time -f "%M KiB max RSS  %e s  $c" $NOCAP $c "$t" >/dev/null 2>"$BENCH_ROOT/mem.err" || true
      tail -n 1 "$BENCH_ROOT/mem.err"
    done
    ;;
  root)
    if [ "$(id -u)" != 0 ] || ! sh -c 'echo 3 > /proc/sys/vm/drop_caches' 2>/dev/null; then
      echo "root series skipped: dropping the page cache needs root" >&2; exit 0
    fi
    out="$BENCH_ROOT/results/root.txt"
    : > "$out"
    for run in $(seq "${ROOT_RUNS:-3}"); do
      for c in "$SCAN --volume /" "gdu -n -p -x /"; do
        sync; echo 3 > /proc/sys/vm/drop_caches
        /usr/bin/time -f "%e %M" -o "$BENCH_ROOT/root.time" $NOCAP $c >/dev/null 2>"$BENCH_ROOT/root.err" || true
        read -r secs kib < "$BENCH_ROOT/root.time"
        printf '%s\t%s\t%s\n' "$c" "$secs" "$kib" >> "$out"
        awk -v r="$run" -v s="$secs" -v k="$kib" -v c="$c" \
          'BEGIN { printf "run %s  %7.2f s  %8.1f MB max RSS  %s\n", r, s, k / 1024, c }'
      done
    done
    for c in "$SCAN --volume /" "gdu -n -p -x /"; do
      # The median and range of column k of this command's runs.
      med() { awk -F'\t' -v c="$c" -v k="$1" '$1 == c { print $k }' "$out" | sort -n |
              awk -v d="$2" '{ v[NR] = $1 / d } END { printf "%.2f (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
      echo "median $(med 2 1) s  $(med 3 1024) MB max RSS  $c"
    done
    ;;
  lighten)
    t=$(tree_of "${2:-}")
    cd "$BENCH_ROOT"
    $NOCAP "$SCAN" -t 8 --memory "$t"
    ;;
  *) sed -n '2,/^set -euo/p' "$0" | grep '^#'; exit 2 ;;
esac
