# Shared by the benchmarks; source it.
now() { date +%s.%N; }                  # the time in seconds, with nanoseconds
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
