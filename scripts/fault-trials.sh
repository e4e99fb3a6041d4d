#!/usr/bin/env bash
# Fault-injection trials: does a practice stay whole whatever happens to a program writing it?
#
#   scripts/fault-trials.sh [--trials N] [--engine sqlite|pg|both] [--build DIR] [--only OPERATION] [--quiet]
#
# For every writing operation of the table below, N trials each: the operation starts, is killed
# with SIGKILL at a random moment of its run, and then the practice is opened again and
# `tollmarkctl check` (the engine's integrity check and the accounting invariants) must find it
# whole; what a killed operation had reported saved must be there. After the kill trials come the
# scenarios: disk full and a read-only practice during a write (a clear message, the practice
# whole and opening), and two workstations writing at once (nothing lost, the lock message where
# one chart is open twice, the check clean).
#
# Prints a table: operation, engine, trials, kills inside a write, breaches. Exit 0 when nothing
# broke, 1 otherwise, 77 when the engine asked for cannot be reached (PostgreSQL needs
# TOLLMARK_TEST_PG, as scripts/test.sh sets it).
#
# A module with a writing operation of its own adds one row to OPERATIONS and three small
# functions: prep_<op> (make the practice the operation needs), run_<op> (the operation, in the
# foreground; it is killed from outside) and, when a plain check is not all, after_<op>.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

trials=20
engines=both
build=build
only=""
quiet=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --trials) trials=$2; shift 2 ;;
    --engine) engines=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --quiet) quiet=1; shift ;;
    *) echo "fault-trials.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$trials" =~ ^[0-9]+$ ]] || { echo "fault-trials.sh: --trials takes a number" >&2; exit 2; }

ctl="$build/cli/tollmarkctl"
writer="$build/tests/faults/tm_entrywriter"
release="$build/tests/faults/tm_claimsrelease"
depositwriter="$build/tests/faults/tm_depositwriter"
for program in "$ctl" "$writer" "$release" "$depositwriter"; do
  [[ -x "$program" ]] || { echo "fault-trials.sh: $program is not built (cmake --build $build)" >&2; exit 2; }
done

# ---- the operations -------------------------------------------------------------------------
# name  the largest random delay before the kill in ms on SQLite, on PostgreSQL (about the
# operation's own run time there, so most kills land inside it)
OPERATIONS=(
  "create 500 2500"
  "generate 1500 5000"
  "entry-save 3000 3000"
  "report 1500 3000"
  "backup 300 1500"
  "statements-create 400 1500"
  "statements-print 700 2000"
  "statements-send 700 2000"
  "statements-refresh 600 2000"
  "claims-create 800 4000"
  "claims-bill 600 2500"
  "worklist-add 500 2000"
  "worklist-refresh 800 2500"
  "deposit-apply 3000 3000"
  "finance-charges 400 1500"
  "write-off 300 1200"
)

work=$(mktemp -d /tmp/tollmark-faults.XXXXXX)
export XDG_CONFIG_HOME="$work/config"
# Our server sessions carry this name, so the trials can wait for a killed one to end.
export PGAPPNAME="fault-trials-$$"
pg_schemas=()
cleanup() {
  if [[ -n "${TOLLMARK_TEST_PG:-}" && ${#pg_schemas[@]} -gt 0 ]]; then
    for s in "${pg_schemas[@]}"; do echo "DROP SCHEMA IF EXISTS \"$s\" CASCADE;"; done |
      psql -q "$TOLLMARK_TEST_PG" >/dev/null 2>&1
    psql -q "$TOLLMARK_TEST_PG" -c "DELETE FROM shared.kvdblist WHERE \"Data Path\" LIKE '$work/%'" >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

say() { [[ $quiet -eq 1 ]] || echo "$@" >&2; }
log() { echo "$@" >>"$work/log"; }

engine=""     # the engine of the running trials
folder=""     # the practice of the running trial
counter=0

# A fresh practice folder; on PostgreSQL its last part names the schema.
new_folder() {
  counter=$((counter + 1))
  folder="$work/root/ft_$$_${engine}_$counter"
  mkdir -p "$work/root"
  [[ $engine == pg ]] && pg_schemas+=("ft_$$_${engine}_$counter")
}

# The server finishes what a killed client had sent (a COMMIT in flight still commits) and only
# then notices the client is gone: wait for its sessions to end before looking at the practice,
# as a workstation restarting after a crash would find it.
settle() {
  [[ $engine == pg ]] || return 0
  local i
  for ((i = 0; i < 100; i++)); do
    [[ "$(PGAPPNAME=fault-trials-watch psql -qtA "$TOLLMARK_TEST_PG" -c "SELECT count(*) FROM pg_stat_activity WHERE application_name = '$PGAPPNAME'" 2>/dev/null)" == 0 ]] && return 0
    sleep 0.1
  done
}

ctl() {
  local extra=()
  [[ $engine == pg ]] && extra=(--pg "$TOLLMARK_TEST_PG")
  "$ctl" "$@" "${extra[@]}"
}
# The operations run in a background subshell that becomes the program itself (exec), so the kill
# reaches the program and not a shell around it.
exec_ctl() {
  local extra=()
  [[ $engine == pg ]] && extra=(--pg "$TOLLMARK_TEST_PG")
  exec "$ctl" "$@" "${extra[@]}"
}

run_writer() {  # chart saves; exec: call it in a subshell of its own
  if [[ $engine == pg ]]; then
    exec "$writer" pg "$TOLLMARK_TEST_PG" "$(basename "$folder")" "$1" "$2"
  else
    exec "$writer" sqlite "$folder/practice.db" - "$1" "$2"
  fi
}


check_whole() {   # the practice check; true when clean
  local out
  if out=$(ctl check "$folder" 2>&1); then return 0; fi
  log "BREACH ($engine $folder): $out"
  return 1
}

# SQL straight to the engine, for the trials' own counts (the program is what is under test).
query() {
  if [[ $engine == pg ]]; then
    PGAPPNAME=fault-trials-watch psql -qtA "$TOLLMARK_TEST_PG" -c "SET search_path TO $(basename "$folder"); $1" | tail -1
  else
    sqlite3 -cmd ".timeout 15000" "$folder/practice.db" "$1"
  fi
}
chart_rows() { query "SELECT count(*) FROM kvtrn WHERE \"Chart Number\" = '$1'"; }

# A writer's output: "opened <chart> <rows>", then "saved <n> <rows>" after each save. True when
# the chart holds at least the rows the last reported save left (nothing reported saved is lost).
saved_rows_kept() {
  local chart reported now
  chart=$(awk '/^opened /{print $2}' "$1")
  [[ -n "$chart" ]] || return 0
  reported=$(awk '/^opened /{n=$3} /^saved /{n=$3} END{print n+0}' "$1")
  now=$(chart_rows "$chart")
  if [[ -z "$now" || $now -lt $reported ]]; then
    log "BREACH ($engine $folder): chart $chart had $reported transactions saved, now holds ${now:-none}"
    return 1
  fi
}

# ---- create
prep_create() { new_folder; }
run_create() { exec_ctl create "$folder" --name "Trial" >/dev/null 2>&1; }
# Killed: either no practice (a retry makes one) or a whole one; never a half-made one.
after_create() {
  if ctl check "$folder" >/dev/null 2>&1; then return 0; fi
  if ! ctl create "$folder" --name "Trial" >>"$work/log" 2>&1; then
    log "BREACH ($engine $folder): a create that was killed cannot be done again"
    return 1
  fi
  check_whole
}

# ---- generate
prep_generate() { new_folder; ctl create "$folder" >/dev/null 2>&1; }
run_generate() { exec_ctl generate "$folder" --patients 25 --seed 7 >/dev/null 2>&1; }
after_generate() { check_whole; }

# ---- entry-save: one practice for all trials of an engine; each trial saves onto it further
entry_practice=""
prep_entry-save() {
  if [[ -z "$entry_practice" ]]; then
    new_folder
    ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 12 --seed 3 >/dev/null 2>&1
    entry_practice=$folder
  fi
  folder=$entry_practice
}
run_entry-save() { run_writer "#1" 1000 >"$work/writer.out" 2>>"$work/log"; }
after_entry-save() {
  # Every save reported done is there: the chart holds at least the rows the last one left.
  saved_rows_kept "$work/writer.out" || return 1
  check_whole
}

# ---- report: a report file is whole under its name or not there at all; the practice untouched
report_practice=""
prep_report() {
  if [[ -z "$report_practice" ]]; then
    new_folder
    ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 25 --seed 5 >/dev/null 2>&1
    report_practice=$folder
  fi
  folder=$report_practice
  rm -f "$work/report.pdf"
}
run_report() {
  exec_ctl report "$folder" "Patient Day Sheet" --from 2020-01-01 --to 2026-12-31 --out "$work/report.pdf" >/dev/null 2>&1
}
after_report() {
  if [[ -f "$work/report.pdf" ]] && [[ "$(tail -c 32 "$work/report.pdf" | grep -c '%%EOF')" == 0 ]]; then
    log "BREACH ($engine $folder): a killed report left a partial file under its name"
    return 1
  fi
  check_whole
}

# ---- deposit-apply: a fresh practice each trial (a run that goes on long enough pays every insured
# charge, and the next one would find nothing to apply)
prep_deposit-apply() {
  new_folder
  ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 12 --seed 3 >/dev/null 2>&1
}
run_deposit-apply() {
  if [[ $engine == pg ]]; then
    exec "$depositwriter" pg "$TOLLMARK_TEST_PG" "$(basename "$folder")" 1000 >"$work/deposit.out" 2>>"$work/log"
  else
    exec "$depositwriter" sqlite "$folder/practice.db" - 1000 >"$work/deposit.out" 2>>"$work/log"
  fi
}
after_deposit-apply() {
  # Every application reported saved is there, and the deposits still add up (the check).
  local reported now
  reported=$(awk '/^saved /{n=$3} END{print n+0}' "$work/deposit.out")
  now=$(query "SELECT count(*) FROM kvpax WHERE \"Deposit ID\" <> 0")
  if [[ -z "$now" || $now -lt $reported ]]; then
    log "BREACH ($engine $folder): $reported applications of deposits were saved, $now are there"
    return 1
  fi
  check_whole
}

# ---- backup: one practice for all trials of an engine, backed up again and again
backup_practice=""
prep_backup() {
  if [[ -z "$backup_practice" ]]; then
    new_folder
    ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 12 --seed 4 >/dev/null 2>&1
    backup_practice=$folder
  fi
  folder=$backup_practice
  mkdir -p "$work/backups-$engine"
}
run_backup() { exec_ctl backup "$folder" --out "$work/backups-$engine" --keep 2 >/dev/null 2>&1; }
# Killed: the practice is untouched, and any backup left under its final name restores and
# verifies (a cut-short backup never looks finished).
after_backup() {
  check_whole || return 1
  local newest
  newest=$(ls -t "$work/backups-$engine"/*.tmbackup 2>/dev/null | head -1)
  [[ -n "$newest" ]] || return 0
  local saved=$folder
  new_folder
  if ! ctl restore "$newest" "$folder" --name "Restored $counter" >>"$work/log" 2>&1; then
    log "BREACH ($engine $saved): the backup $newest left by a killed run does not restore"
    folder=$saved
    return 1
  fi
  folder=$saved
}

# ---- statements-create: a fresh practice each trial, a standard run over all of it
prep_statements-create() { new_folder; ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 25 --seed 5 >/dev/null 2>&1; }
run_statements-create() { exec_ctl statements create "$folder" --type standard >/dev/null 2>&1; }
# Killed: the statements made are whole (the check finds none without a status or with a wrong
# one), none is left without charges, and a second run finishes the work.
statements_without_charges() {
  query "SELECT count(*) FROM kvsta s WHERE NOT EXISTS (SELECT 1 FROM kvtrn t WHERE t.\"Statement Number\" = s.\"Statement Number\")"
}
after_statements-create() {
  check_whole || return 1
  local empty
  empty=$(statements_without_charges)
  if [[ "$empty" != 0 ]]; then
    log "BREACH ($engine $folder): $empty statements without charges after a killed run"
    return 1
  fi
  ctl statements create "$folder" --type standard >>"$work/log" 2>&1 || { log "BREACH ($engine $folder): the run cannot be done again"; return 1; }
  check_whole
}

# ---- statements-print: one practice per engine with a batch of statements, printed again and again
print_practice=""
print_batch=""
prep_statements-print() {
  if [[ -z "$print_practice" ]]; then
    new_folder
    ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 25 --seed 6 >/dev/null 2>&1
    print_batch=$(ctl statements create "$folder" --type standard 2>/dev/null | sed -nE 's/.*\(batch ([0-9]+).*/\1/p')
    print_practice=$folder
  fi
  folder=$print_practice
  rm -f "$work"/statements.pdf*
}
run_statements-print() { exec_ctl statements print "$folder" --batch "${print_batch:-1}" --out "$work/statements.pdf" >/dev/null 2>&1; }
# Killed: the practice is whole, and a file under the final name is a whole PDF.
after_statements-print() {
  check_whole || return 1
  local pdf="$work/statements.pdf"
  [[ -f "$pdf" ]] || return 0
  if [[ "$(head -c 5 "$pdf")" != "%PDF-" ]] || ! tail -c 64 "$pdf" | grep -q '%%EOF'; then
    log "BREACH ($engine $folder): a cut-short PDF under the final name"
    return 1
  fi
}

# ---- statements-send: the same practice's batch written as electronic statements, again and again
prep_statements-send() {
  prep_statements-print
  rm -f "$work"/statements.csv*
}
run_statements-send() { exec_ctl statements send "$folder" --batch "${print_batch:-1}" --csv "$work/statements.csv" >/dev/null 2>&1; }
# Killed: the practice is whole, and a file under the final name is a whole CSV (its header, and
# a last line that ends).
after_statements-send() {
  check_whole || return 1
  local csv="$work/statements.csv"
  [[ -f "$csv" ]] || return 0
  if ! head -c 40 "$csv" | grep -q 'Statement Number,' || [[ "$(tail -c 2 "$csv" | od -An -c | tr -d ' ')" != '\r\n' ]]; then
    log "BREACH ($engine $folder): a cut-short CSV under the final name"
    return 1
  fi
}

# ---- claims-create: the creation run over a practice whose charges were all made unbilled.
# Killed: the claims made so far are whole (their charges, amounts and statuses) and the rest of
# the charges stay unbilled for the next run.
prep_claims-create() {
  new_folder
  ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 40 --seed 5 >/dev/null 2>&1
  if [[ $engine == pg ]]; then
    "$release" pg "$TOLLMARK_TEST_PG" "$(basename "$folder")" 2>>"$work/log"
  else
    "$release" sqlite "$folder/practice.db" - 2>>"$work/log"
  fi
}
run_claims-create() { exec_ctl claims create "$folder" --quiet >/dev/null 2>&1; }
after_claims-create() {
  check_whole || return 1
  # A second run places what the killed one left, and the practice is still whole.
  ctl claims create "$folder" --quiet >/dev/null 2>&1
  check_whole
}

# ---- claims-bill: the billing run sending the claims a creation run made Ready To Send.
# Killed: the claims marked Sent so far are whole, every file under a final name is a whole
# interchange (the writer renames only finished ones), and a second run bills the rest.
prep_claims-bill() {
  prep_claims-create
  ctl claims create "$folder" --quiet >/dev/null 2>&1
  rm -rf "$work/bill" && mkdir -p "$work/bill"
}
run_claims-bill() { exec_ctl claims bill "$folder" --position 1 --method electronic --out "$work/bill" --quiet >/dev/null 2>&1; }
after_claims-bill() {
  check_whole || return 1
  local f
  for f in "$work"/bill/*.837; do
    [[ -f "$f" ]] || continue
    if ! tail -c 40 "$f" | grep -q 'IEA\*1\*'; then
      log "BREACH ($engine $folder): a cut-short claim file under the final name: $f"
      return 1
    fi
  done
  ctl claims bill "$folder" --position 1 --method electronic --out "$work/bill" --quiet >/dev/null 2>&1
  check_whole
}

# ---- worklist-add: collection list items from every statement not Done, over a fresh practice.
# Killed: the items made are whole (the check, In Collections included), none is there twice, and
# a second run adds the rest without doubling any.
prep_worklist-add() {
  new_folder
  ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 40 --seed 8 >/dev/null 2>&1
}
run_worklist-add() { exec_ctl worklist add-items "$folder" --statements --quiet >/dev/null 2>&1; }
doubled_items() {
  query "SELECT count(*) FROM (SELECT \"Statement_Number\" FROM kvwrk WHERE \"Status\" = '0' GROUP BY \"Patient\", \"Statement_Number\", \"Claim\" HAVING count(*) > 1) d"
}
after_worklist-add() {
  check_whole || return 1
  ctl worklist add-items "$folder" --statements --quiet >>"$work/log" 2>&1 || { log "BREACH ($engine $folder): the run cannot be done again"; return 1; }
  local doubled
  doubled=$(doubled_items)
  if [[ "$doubled" != 0 ]]; then
    log "BREACH ($engine $folder): $doubled open items twice on the list"
    return 1
  fi
  check_whole
}

# ---- statements-refresh and worklist-refresh share one practice per engine: 2000 generated
# patients, their statements, and collection items from those statements and from the claims.
refresh_practice=""
prep_refresh_practice() {
  if [[ -z "$refresh_practice" ]]; then
    new_folder
    ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 2000 --seed 8 >/dev/null 2>&1 &&
      ctl statements create "$folder" --type standard >/dev/null 2>&1 &&
      ctl worklist add-items "$folder" --statements --quiet >/dev/null 2>&1 &&
      ctl worklist add-items "$folder" --claims --quiet >/dev/null 2>&1
    refresh_practice=$folder
  fi
  folder=$refresh_practice
}

# ---- statements-refresh: Refresh of Statement Management with every statement not Done carrying a
# wrong remainder (-1.00). Killed: the check finds nothing but statements still carrying that
# -1.00 (whatever was stored is right); a second run leaves the practice whole.
prep_statements-refresh() {
  prep_refresh_practice
  query "UPDATE kvsta SET \"Remainder Balance\" = -1 WHERE \"Status\" <> '4'" >/dev/null
}
run_statements-refresh() { exec_ctl statements refresh "$folder" --quiet >/dev/null 2>&1; }
after_statements-refresh() {
  local other
  other=$(ctl check "$folder" 2>/dev/null | grep -E '^[a-z][a-z ]*: KV[A-Z]+ ' |
    grep -vcE '^statement remainder: KVSTA Statement Number [0-9]+: stores a remainder of -1\.00 but')
  if [[ "$other" != 0 ]]; then
    log "BREACH ($engine $folder): $other breaches besides the remainders not refreshed yet"
    ctl check "$folder" >>"$work/log" 2>&1
    return 1
  fi
  ctl statements refresh "$folder" --quiet >>"$work/log" 2>&1 || { log "BREACH ($engine $folder): the refresh cannot be done again"; return 1; }
  check_whole
}

# ---- worklist-refresh: the collection list's balance refresh with every open guarantor item
# carrying a wrong balance and the last refresh forgotten, so that every item with charges is
# refreshed. Killed: the practice is whole; the last-refresh stamp moves only when every item is
# refreshed (a stamp ahead of the work would hide those charges from every later refresh); a
# second run finishes the work.
prep_worklist-refresh() {
  prep_refresh_practice
  query "UPDATE kvwrk SET \"Balance\" = -1 WHERE \"Status\" = '0' AND \"Responsible Type\" = 'P'" >/dev/null
  query "UPDATE kvopt SET \"WL_Last_Update\" = NULL" >/dev/null
}
run_worklist-refresh() { exec_ctl worklist refresh "$folder" --quiet >/dev/null 2>&1; }
unrefreshed_items() {
  query "SELECT count(*) FROM kvwrk w WHERE w.\"Status\" = '0' AND w.\"Responsible Type\" = 'P' AND w.\"Balance\" = -1
         AND EXISTS (SELECT 1 FROM kvtrn t WHERE upper(t.\"Chart Number\") = upper(w.\"Patient\")
                     AND t.\"Transaction Type\" >= 'A' AND t.\"Transaction Type\" <= 'H')"
}
after_worklist-refresh() {
  check_whole || return 1
  local stamped left
  stamped=$(query "SELECT count(*) FROM kvopt WHERE \"WL_Last_Update\" IS NOT NULL")
  left=$(unrefreshed_items)
  if [[ "$stamped" != 0 && "$left" != 0 ]]; then
    log "BREACH ($engine $folder): the last refresh is stamped with $left items not refreshed"
    return 1
  fi
  ctl worklist refresh "$folder" --quiet >>"$work/log" 2>&1 || { log "BREACH ($engine $folder): the refresh cannot be done again"; return 1; }
  left=$(unrefreshed_items)
  if [[ "$left" != 0 ]]; then
    log "BREACH ($engine $folder): $left items not refreshed by a second run"
    return 1
  fi
  check_whole
}

# ---- finance-charges: the billing-charge run over a fresh practice. Killed: the practice is whole
# and every posted charge is in the log, but for the one whose commit the kill may have beaten
# the log line to (each line is written after its charge commits).
prep_finance-charges() { new_folder; ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 400 --seed 8 >/dev/null 2>&1; }
run_finance-charges() {
  exec_ctl collections finance-charges "$folder" --date 2026-06-30 --days 30 --rate 1.5 --min 1.00 --code FINCHG --quiet >/dev/null 2>&1
}
after_finance-charges() {
  check_whole || return 1
  local posted logged
  posted=$(query "SELECT count(*) FROM kvtrn WHERE \"Procedure Code\" = 'FINCHG' AND \"Date From\" = '2026-06-30'")
  logged=$(grep -c ' FINCHG ' "$folder/Billing Charges LOG.REP" 2>/dev/null)
  if (( posted - ${logged:-0} > 1 || ${logged:-0} > posted )); then
    log "BREACH ($engine $folder): $posted billing charges posted, $logged logged"
    return 1
  fi
}

# ---- write-off: the small-balance write-off of every guarantor's remainder. Killed: each
# guarantor is written off whole or not at all (the check: applications, amounts paid, balances),
# and a second run finishes the work.
prep_write-off() { new_folder; ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 300 --seed 9 >/dev/null 2>&1; }
run_write-off() { exec_ctl collections write-off "$folder" --max 100000 --code SMBAL --refresh-balances --quiet >/dev/null 2>&1; }
after_write-off() {
  check_whole || return 1
  ctl collections write-off "$folder" --max 100000 --code SMBAL --refresh-balances --quiet >>"$work/log" 2>&1 ||
    { log "BREACH ($engine $folder): the write-off cannot be done again"; return 1; }
  check_whole
}

# ---- one operation's trials
declare -A table_trials table_kills table_breaches
rows=()

# The kill window follows the operation's own run time on this machine: one run left alone (or
# stopped at the table's window, for operations that go on until killed) sets it, so that most
# kills land inside the operation on a quiet machine as on a busy one.
calibrated_window=0
calibrate() {  # name window; sets calibrated_window; answers false when the run broke the practice
  local name=$1 window=$2 t0 took pid
  "prep_$name"
  t0=$(date +%s%3N)
  ("run_$name") &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && (( $(date +%s%3N) - t0 < window )); do sleep 0.01; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    took=$window
  else
    took=$(( $(date +%s%3N) - t0 ))
  fi
  wait "$pid" 2>/dev/null
  settle
  calibrated_window=$(( took + took / 5 + 10 ))
  (( calibrated_window < window )) || calibrated_window=$window
  "after_$name"
}

trial_ops() {
  local name=$1 window=$2 n kills=0 breaches=0 delay pid
  calibrate "$name" "$window" || breaches=$((breaches + 1))
  window=$calibrated_window
  for ((n = 1; n <= trials; n++)); do
    "prep_$name"
    delay=$(( (RANDOM * 32768 + RANDOM) % (window + 1) ))
    ("run_$name") &
    pid=$!
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null && kills=$((kills + 1))
    fi
    wait "$pid" 2>/dev/null
    settle
    "after_$name" || breaches=$((breaches + 1))
  done
  rows+=("$name $engine $trials $kills $breaches")
  say "$name on $engine: $trials trials, $kills killed inside a write, $breaches breaches"
  total_breaches=$((total_breaches + breaches))
}

# ---- scenarios: disk full, read-only, two writers at once
scenario() {  # name engine result(ok|FAILED) detail
  rows+=("$1 $engine 1 - $([[ $2 == ok ]] && echo 0 || echo 1)")
  say "$1 on $engine: $2 ${3:-}"
  [[ $2 == ok ]] || { total_breaches=$((total_breaches + 1)); log "SCENARIO $1 ($engine): $3"; }
}

scenario_disk_full() {
  # A file-size limit on the process: writing past it fails as a full disk does.
  new_folder
  ctl create "$folder" >/dev/null 2>&1
  local size limit err
  size=$(du -k "$folder/practice.db" | cut -f1)
  limit=$((size + 256))
  err=$( (trap '' XFSZ; ulimit -f "$limit"; exec "$ctl" generate "$folder" --patients 400) 2>&1 >/dev/null)
  local rc=$?
  if [[ $rc -ne 1 ]] || ! grep -qiE "full|too large|disk" <<<"$err"; then
    scenario disk-full FAILED "exit $rc: $err"; return
  fi
  if ! check_whole; then scenario disk-full FAILED "the practice is not whole after a full disk"; return; fi
  scenario disk-full ok
}

scenario_backup_disk_full() {
  # A backup that runs out of room: exit 1 with a message, nothing left under a backup's name, the
  # practice whole.
  new_folder
  ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 12 --seed 6 >/dev/null 2>&1
  mkdir -p "$work/full-backups"
  local err rc
  err=$( (trap '' XFSZ; ulimit -f 200; exec "$ctl" backup "$folder" --out "$work/full-backups") 2>&1 >/dev/null)
  rc=$?
  if [[ $rc -ne 1 || -z "$err" ]]; then scenario backup-full FAILED "exit $rc: $err"; return; fi
  if [[ -n "$(ls -A "$work/full-backups")" ]]; then
    scenario backup-full FAILED "left behind: $(ls "$work/full-backups")"; return
  fi
  check_whole && scenario backup-full ok || scenario backup-full FAILED "the practice is not whole"
}

scenario_read_only() {
  # The practice may not be written by the user running the tool: told so, nothing written.
  new_folder
  ctl create "$folder" >/dev/null 2>&1
  local before err rc
  before=$(md5sum <"$folder/practice.db")
  if [[ $EUID -eq 0 ]]; then
    chmod 755 "$work" "$work/root" "$folder"; chmod 644 "$folder"/*
    err=$(setpriv --reuid=nobody --regid=nogroup --clear-groups env XDG_CONFIG_HOME="$work/nobody" \
            "$ctl" generate "$folder" --patients 5 2>&1 >/dev/null)
    rc=$?
  else
    chmod a-w "$folder" "$folder/practice.db"
    err=$("$ctl" generate "$folder" --patients 5 2>&1 >/dev/null)
    rc=$?
    chmod u+w "$folder" "$folder/practice.db"
  fi
  if [[ $rc -ne 1 ]] || ! grep -q "no permission to" <<<"$err"; then
    scenario read-only FAILED "exit $rc: $err"; return
  fi
  if [[ "$(md5sum <"$folder/practice.db")" != "$before" ]]; then
    scenario read-only FAILED "the practice file changed"; return
  fi
  check_whole && scenario read-only ok || scenario read-only FAILED "the practice is not whole"
}

scenario_two_writers() {  # name chartA chartB
  local name=$1 rc1 rc2
  new_folder
  ctl create "$folder" >/dev/null 2>&1 && ctl generate "$folder" --patients 12 --seed 5 >/dev/null 2>&1
  (run_writer "$2" 8 >"$work/w1.out" 2>"$work/w1.err") & local p1=$!
  (run_writer "$3" 8 >"$work/w2.out" 2>"$work/w2.err") & local p2=$!
  wait $p1; rc1=$?
  wait $p2; rc2=$?
  if ! saved_rows_kept "$work/w1.out" || ! saved_rows_kept "$work/w2.out"; then
    scenario "$name" FAILED "saved transactions are missing"; return
  fi
  if [[ $2 == "$3" ]]; then
    # One chart twice: the second workstation is refused with the lock message, or (when the
    # first was done already) both saved.
    if grep -q '^refused' "$work/w1.out" "$work/w2.out" && ! grep -qh '^box: .*locked' "$work/w1.err" "$work/w2.err"; then
      scenario "$name" FAILED "refused without the lock message"; return
    fi
  elif [[ $rc1 -ne 0 || $rc2 -ne 0 ]]; then
    scenario "$name" FAILED "a writer failed: $(cat "$work/w1.err" "$work/w2.err")"; return
  fi
  check_whole && scenario "$name" ok || scenario "$name" FAILED "the check found breaches"
}

# ---- run
total_breaches=0
case $engines in
  both) engine_list=(sqlite pg) ;;
  sqlite|pg) engine_list=("$engines") ;;
  *) echo "fault-trials.sh: --engine is sqlite, pg or both" >&2; exit 2 ;;
esac

ran=0
for engine in "${engine_list[@]}"; do
  if [[ $engine == pg ]]; then
    if [[ -z "${TOLLMARK_TEST_PG:-}" ]]; then
      say "PostgreSQL: TOLLMARK_TEST_PG is not set; its trials are not run"
      continue
    fi
    if ! psql -q "$TOLLMARK_TEST_PG" -c "SELECT 1" >/dev/null 2>&1; then
      echo "fault-trials.sh: the PostgreSQL server of TOLLMARK_TEST_PG cannot be reached" >&2
      exit 1
    fi
  fi
  ran=$((ran + 1))
  # Practices kept across the trials of an operation belong to one engine.
  entry_practice=""
  report_practice=""
  backup_practice=""
  print_practice=""
  print_batch=""
  refresh_practice=""
  for row in "${OPERATIONS[@]}"; do
    read -r name window_sqlite window_pg <<<"$row"
    [[ -z "$only" || "$only" == "$name" ]] || continue
    if [[ $engine == pg ]]; then trial_ops "$name" "$window_pg"; else trial_ops "$name" "$window_sqlite"; fi
  done
  if [[ -z "$only" ]]; then
    if [[ $engine == sqlite ]]; then
      # A size limit and file modes bind the local engine's own files; a server has its own disk.
      scenario_disk_full
      scenario_backup_disk_full
      scenario_read_only
    fi
    scenario_two_writers two-charts "#1" "#2"
    scenario_two_writers one-chart "#1" "#1"
  fi
done
[[ $ran -gt 0 ]] || exit 77

printf '\n%-12s %-7s %7s %20s %9s\n' operation engine trials "kills inside a write" breaches
for row in "${rows[@]}"; do
  read -r a b c d e <<<"$row"
  printf '%-12s %-7s %7s %20s %9s\n' "$a" "$b" "$c" "$d" "$e"
done
if [[ $total_breaches -gt 0 ]]; then
  echo
  cat "$work/log"
  exit 1
fi
exit 0
