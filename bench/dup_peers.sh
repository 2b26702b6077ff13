#!/bin/sh
# One hyperfine series: dup_search against the single-thread SHA-256 floor and the
# peer duplicate finders on the `mktree.py dups` tree, warm: every run starts with
# the whole tree read into the page cache. The finder leaves the pages it did not
# find cached uncached, so without that a tree that lost pages to memory pressure
# (or to another series' drop_caches) would stay cold for it and warm for the rest.
#   bench/dup_peers.sh BUILD_DIR SHARED_BENCH_DIR [RUNS]
# The tree lies where the duplicate finder looks: under the home folder, in
# DUP_BENCH_ROOT (default ~/.cache/pelorin-bench). Elsewhere on the system's own
# file system the finder offers nothing; a volume of its own (a mount) also works.
# One search runs first and says what it found (groups, bytes hashed); with no
# group found the benchmark stops with status 1 instead of timing an empty search.
# At the end: each median and its ratio to the floor's.
# DUP_SEARCH_BEFORE=path/to/an/older/dup_search adds that build to the same series.
set -eu
NEEDS="bench/dup_peers.sh BUILD_DIR SHARED_BENCH_DIR [RUNS] needs a build with bench/dup_search, the shared bench folder (../shared/bench, with mktree.py and hash_floor.cpp) and the peer tools: apt-get install hyperfine jdupes rmlint fdupes python3 g++ libssl-dev"
ok=1
[ $# -ge 2 ] && [ -x "$1/bench/dup_search" ] && [ -f "$2/mktree.py" ] && [ -f "$2/hash_floor.cpp" ] || ok=0
for tool in python3 g++ setpriv openssl; do command -v "$tool" >/dev/null || ok=0; done
[ -f /usr/include/openssl/sha.h ] || ok=0
[ "$ok" = 1 ] || { echo "$NEEDS" >&2; exit 2; }
# The warm-up writes gigabytes to /dev/null: where that is a file (rmlint used to move
# the device aside when told to write its report there) it would fill /dev.
[ -c /dev/null ] || { echo "bench/dup_peers.sh: /dev/null is not the null device" >&2; exit 2; }
build=$(cd "$1" && pwd); shared=$(cd "$2" && pwd); runs=${3:-5}
root=${DUP_BENCH_ROOT:-$HOME/.cache/pelorin-bench}
# The peers are measured, never built on: installed here, not by scripts/test.
missing=""
for tool in hyperfine rmlint fdupes jdupes; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
for tool in hyperfine rmlint fdupes jdupes; do command -v "$tool" >/dev/null || { echo "$NEEDS" >&2; exit 2; }; done
mkdir -p "$root" "$build/bench-bin"
root=$(cd "$root" && pwd)
[ -d "$root/dups" ] || python3 "$shared/mktree.py" dups "$root/dups"
[ -x "$build/bench-bin/hash_floor" ] || g++ -O2 -o "$build/bench-bin/hash_floor" "$shared/hash_floor.cpp" -lcrypto
# The files a first+last-MiB-then-full-hash finder reads in full (as the shared run.sh lists them).
set -- "dups/g1/a.mkv" "dups/g1/copy of a.mkv" "dups/backup/2023/g1-a.mkv" \
  "dups/Movies/Holiday été 2022/g2.mov" "dups/Movies/婚礼 🎉/g2 (copy).mov" \
  "dups/g3/one.bin" "dups/g3/sub0/one-0.bin" "dups/g3/sub1/one-1.bin" "dups/g3/sub2/one-2.bin" \
  "dups/g4/base.vmdk" "dups/g4/same.vmdk" "dups/g4/middle-byte.vmdk" \
  "dups/g5/exact-50MB-a.bin" "dups/g5/exact-50MB-b.bin" \
  "dups/g7/big.iso" "dups/Downloads/big (1).iso" \
  "dups/g10/x.raw" "dups/Pictures/x copy.raw" \
  "dups/g11/prealloc-0.img" "dups/g11/prealloc-1.img"
floor="$build/bench-bin/hash_floor"
for f in "$@"; do floor="$floor '$f'"; done
nocap=""
[ "$(id -u)" = 0 ] && nocap="setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search"
cd "$root"
warm="sh -c 'find dups -type f -print0 | xargs -0 cat > /dev/null'"

# What the search finds: the tree holds 8 groups a finder with a 50 MB threshold
# must find (g1, g2, g3, g4's two, g5, g7, g10's two readable, g11).
echo "duplicate search in $root/dups:"
found=$($nocap "$build/bench/dup_search" "$root/dups") || { echo "bench/dup_peers.sh: dup_search failed in $root/dups" >&2; exit 1; }
summary=$(printf '%s\n' "$found" | tail -n 1)
echo "  $summary"
groups=$(printf '%s\n' "$summary" | sed -n 's/.*groups \([0-9]*\),.*/\1/p')
hashed=$(printf '%s\n' "$summary" | sed -n 's/.*hashed bytes \([0-9]*\);.*/\1/p')
if [ "${groups:-0}" = 0 ] || [ "${hashed:-0}" = 0 ]; then
  echo "bench/dup_peers.sh: the search found nothing in $root/dups: no series timed" >&2
  exit 1
fi
echo "  $groups groups, $(awk "BEGIN { printf \"%.0f\", $hashed / 1e6 }") MB read and hashed"
[ "$groups" = 8 ] || echo "  (the tree has 8 groups to find)"

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
set --
[ -n "${DUP_SEARCH_BEFORE:-}" ] && set -- -n "dup_search (older build)" "$nocap $DUP_SEARCH_BEFORE $root/dups"
json="$build/dups-compare.json"
hyperfine -N -i --style basic --warmup 1 --runs "$runs" --prepare "$warm" --export-json "$json" \
  -n "dup_search (DupFinder)" "$nocap $build/bench/dup_search $root/dups" "$@" \
  -n "sha256 floor: hash_floor on the full-hash set" "$floor" \
  -n "jdupes -r" "$nocap jdupes -r dups" \
  -n "rmlint -a sha256" "$nocap rmlint -a sha256 --no-backup -o fdupes:$build/rmlint-dups.txt dups" \
  -n "fdupes -q -r" "$nocap fdupes -q -r dups"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$json" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: statistics.median(r["times"]) for r in results}
floor = next(m for name, m in median.items() if name.startswith("sha256 floor"))
print(f"{'command':<48} {'median':>9} {'/ floor':>8}")
for name, m in median.items():
    print(f"{name:<48} {m:>8.3f}s {m / floor:>8.2f}")
EOF
