# The median of the numbers read one per line, in ascending order (sort -n
# first); "-" for none.
{ v[NR] = $1 }
END {
  if (NR == 0) print "-"
  else if (NR % 2) print v[(NR + 1) / 2]
  else print (v[NR / 2] + v[NR / 2 + 1]) / 2
}
