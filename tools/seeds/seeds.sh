#!/usr/bin/env bash
# Runs a whole day headless with route automation for a series of seeds, one
# after the other, each on a fresh copy of the databases, and prints one line
# per seed and a summary. Needs jq and sqlite3.
#
#   tools/seeds/seeds.sh [options] [FIRST-LAST | N]      (default 1-20)
#     --orvanta BIN       the program (default build/run/orvanta)
#     --db DIR            the databases to copy (default build/data/DB)
#     --station FILE      station file name in DIR (default Roccaverde.sqlite)
#     --start "DATE TIME" (default "2026-01-05 04:00")
#     --duration D        (default 24h)
#     --late STATION MIN  every train that reaches the station after STATION
#                         runs MIN minutes later in the timetable (a day whose
#                         trains from one side come late: --late Valderio 30)
#     --keep DIR          keep each seed's report (DIR/seed-N.json) and Log.txt
#
# Columns: seed; trains due; accounted for (passed, left, ended here,
# cancelled); lost; still on the way (on the line or in the station); mean
# and greatest delay in minutes of the odd- and even-numbered trains (the two
# directions); lock-ups reported; wall seconds. Exit status 1 when a seed
# lost a train, left one on its way or locked up.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
orvanta="$here/build/run/orvanta"
db="$here/build/data/DB"
station="Roccaverde.sqlite"
start="2026-01-05 04:00"
duration="24h"
late_station=""
late_min=0
keep=""
range="1-20"

while [ $# -gt 0 ]; do
  case "$1" in
    --orvanta) orvanta=$2; shift 2 ;;
    --db) db=$2; shift 2 ;;
    --station) station=$2; shift 2 ;;
    --start) start=$2; shift 2 ;;
    --duration) duration=$2; shift 2 ;;
    --late) late_station=$2; late_min=$3; shift 3 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    -*) echo "seeds.sh: unknown option $1" >&2; exit 64 ;;
    *) range=$1; shift ;;
  esac
done
case "$range" in
  *-*) first=${range%-*}; last=${range#*-} ;;
  *) first=1; last=$range ;;
esac
for tool in jq sqlite3; do
  command -v "$tool" >/dev/null || { echo "seeds.sh: $tool is needed" >&2; exit 69; }
done
[ -x "$orvanta" ] || { echo "seeds.sh: no program $orvanta" >&2; exit 66; }
[ -f "$db/$station" ] || { echo "seeds.sh: no station $db/$station" >&2; exit 66; }
[ -z "$keep" ] || mkdir -p "$keep"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The line database the station names, beside it.
line_db=$(sqlite3 "$db/$station" "SELECT DB_linea FROM proprieta LIMIT 1" 2>/dev/null || true)

printf '%-5s %5s %5s %5s %7s  %-13s %-13s %6s %7s\n' seme treni cont persi viaggio "dispari m/max" "pari m/max" blocco wall_s
failed=0
summary="$work/summary.tsv"
: >"$summary"
for seed in $(seq "$first" "$last"); do
  dir="$work/DB"
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$db"/*.sqlite "$dir"/
  if [ -n "$late_station" ]; then
    [ -n "$line_db" ] && [ -f "$dir/$line_db" ] || { echo "seeds.sh: no line database '$line_db'" >&2; exit 66; }
    # The trains that run through late_station before this station: their
    # whole run later by the given minutes.
    here_name=$(sqlite3 "$dir/$station" "SELECT Nome_stazione FROM proprieta LIMIT 1" 2>/dev/null || true)
    sqlite3 "$dir/$line_db" "
      UPDATE circolazione SET
        Orario_arrivo = Orario_arrivo + $((late_min * 60)),
        Orario_partenza = Orario_partenza + $((late_min * 60)),
        Effettivo_arrivo = Effettivo_arrivo + $((late_min * 60)),
        Effettiva_partenza = Effettiva_partenza + $((late_min * 60))
      WHERE Numero IN (
        SELECT f.Numero FROM circolazione f JOIN circolazione h ON h.Numero = f.Numero
        WHERE f.Stazione = '$(printf %s "$late_station" | sed "s/'/''/g")'
          AND h.Stazione = '$(printf %s "$here_name" | sed "s/'/''/g")'
          AND COALESCE(f.Orario_partenza, f.Orario_arrivo) < COALESCE(h.Orario_arrivo, h.Orario_partenza));"
  fi
  report="$work/report.json"
  log="$(dirname "$orvanta")/Log.txt"
  logSize=$(stat -c %s "$log" 2>/dev/null || echo 0)
  t0=$(date +%s.%N)
  "$orvanta" --headless --station "$dir/$station" --start "$start" --duration "$duration" --autoroute \
    --seed "$seed" --report "$report" >"$work/out.txt" 2>&1 || { echo "seed $seed: orvanta failed:" >&2; cat "$work/out.txt" >&2; exit 70; }
  t1=$(date +%s.%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
  if [ -n "$keep" ]; then
    cp "$report" "$keep/seed-$seed.json"
    # This run's lines of the program folder's log.
    [ -f "$log" ] && tail -c +"$((logSize + 1))" "$log" >"$keep/Log-seed-$seed.txt" || true
  fi
  jq -r --arg seed "$seed" --arg wall "$wall" '
    def minutes: capture("^(?<s>[+-]) *(?<m>[0-9]+)") | (.m | tonumber) * (if .s == "-" then -1 else 1 end);
    def delays(p): [.treni[] | select((.numero % 2) == p) | .ritardo // "" |
                    if test("^ *0$") then 0 elif test("^[+-] *[0-9]+$") then minutes else empty end];
    def stat(a): if (a | length) == 0 then "-" else "\((a | add / length * 10 | round) / 10)/\(a | max)" end;
    .riepilogo.conteggi as $c |
    [$seed, .riepilogo.treni_previsti,
     ($c.passato + $c.partito + $c.arrivato + $c.soppresso), .riepilogo.persi,
     ($c.in_viaggio + $c.in_stazione), stat(delays(1)), stat(delays(0)), (.blocco | length), $wall,
     ((delays(1) | add // 0) / ((delays(1) | length) | if . == 0 then 1 else . end)),
     (delays(1) | max // 0),
     ((delays(0) | add // 0) / ((delays(0) | length) | if . == 0 then 1 else . end)),
     (delays(0) | max // 0)] | @tsv' "$report" >>"$summary"
  IFS=$'\t' read -r s n acc lost way odd even blk w _ _ _ _ < <(tail -n 1 "$summary")
  printf '%-5s %5s %5s %5s %7s  %-13s %-13s %6s %7.1f\n' "$s" "$n" "$acc" "$lost" "$way" "$odd" "$even" "$blk" "$w"
  if [ "$lost" != 0 ] || [ "$way" != 0 ] || [ "$blk" != 0 ]; then failed=1; fi
done
awk -F'\t' '{ n++; lost += $4; way += $5; blk += $8; wall += $9; oddm += $10; evenm += $12;
              if ($11 > oddmax) oddmax = $11; if ($13 > evenmax) evenmax = $13;
              if ($4 != 0 || $5 != 0 || $8 != 0) bad++ }
  END { printf "%d seeds: %d with a lost train, a train on its way or a lock-up; lost %d, on the way %d, lock-ups %d; " \
               "delay (min) odd mean %.1f max %d, even mean %.1f max %d; wall %.0f s (%.1f s a seed)\n",
               n, bad, lost, way, blk, oddm / n, oddmax, evenm / n, evenmax, wall, wall / n }' "$summary"
exit $failed
