#!/usr/bin/env bash
# orvalisx sort on a CSV file of ROWS rows of 3 fields (id, a word, a real) by its third column, beside
# GNU sort -t, -s -k3,3g on the same file, each pinned to one core: peak RSS and elapsed time from
# /usr/bin/time -v, the median of RUNS runs each, and the ratios to the file's size and to GNU sort.
#   bench/sort_csv_bench.sh PROGRAM [ROWS [RUNS [CORE]]]     (defaults: 10000000 rows, 5 runs, core 2)
set -euo pipefail
program=$(realpath "$1") rows=${2:-10000000} runs=${3:-5} core=${4:-2}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvalisx-sort-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
data=$scratch/rows.csv

# Reals of 1 to 7 significant digits (a quarter of them repeated, for ties), ids in order, short words.
python3 - "$rows" "$data" <<'PYTHON'
import random, sys
rows, path = int(sys.argv[1]), sys.argv[2]
generator = random.Random(2026)
words = ["north", "south", "east", "west", "centre"]
with open(path, "w") as file:
    chunk = []
    for i in range(rows):
        value = round(generator.uniform(-1000, 1000), generator.randrange(0, 4)) if i % 4 else (i // 4) % 1000
        chunk.append(f"{i},{words[i % 5]},{value}\n")
        if len(chunk) == 100000:
            file.write("".join(chunk))
            chunk = []
    file.write("".join(chunk))
PYTHON
size=$(stat -c %s "$data")

# Runs a command pinned, its output to /dev/null; prints "seconds kilobytes".
measure() {
  /usr/bin/time -v taskset -c "$core" "$@" >/dev/null 2>"$scratch/time.txt" <"$data"
  local elapsed rss
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time.txt" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time.txt")
  echo "$elapsed $rss"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$scratch/ours" && : >"$scratch/gnu"
for _ in $(seq "$runs"); do
  measure "$program" sort -k 3 >>"$scratch/ours"
  LC_ALL=C measure sort -t, -s -k3,3g >>"$scratch/gnu"
done
ours_s=$(cut -d' ' -f1 "$scratch/ours" | median) ours_kb=$(cut -d' ' -f2 "$scratch/ours" | median)
gnu_s=$(cut -d' ' -f1 "$scratch/gnu" | median) gnu_kb=$(cut -d' ' -f2 "$scratch/gnu" | median)
uptime
echo "file: $rows rows, $size bytes; medians of $runs runs on core $core"
awk -v s="$ours_s" -v kb="$ours_kb" -v size="$size" -v g="$gnu_s" \
  'BEGIN { printf "orvalisx sort -k 3:        %6.2f s, peak RSS %7.1f MB = %.2f x the file, time %.2f x GNU sort\n", s, kb / 1024, kb * 1024 / size, s / g }'
awk -v s="$gnu_s" -v kb="$gnu_kb" -v size="$size" \
  'BEGIN { printf "sort -t, -s -k3,3g (GNU):  %6.2f s, peak RSS %7.1f MB = %.2f x the file\n", s, kb / 1024, kb * 1024 / size }'
