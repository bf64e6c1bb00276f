#!/usr/bin/env bash
# Measures Kelvane on large synthetic logs and prints each figure beside its bound.
#
#   scripts/bench.sh [--quick] [--core] [--no-growth]
#   scripts/bench.sh --base REV [--base REV...] [--quick] [--turns N] [--runs N]
#
# Builds in Release into build-bench/, makes the logs with kelvane-genlog (once; they are reused
# while their parameters and size match) in ${KELVANE_BENCH_DIR:-/tmp/kelvane-bench}, warms the page
# cache and then, in one run:
#   - on two shapes of log, sparse (2,000 sites hourly, about 168 bytes per attempt, few alarms) and
#     dense (2,000 sites every 6 hours, about 105 bytes per attempt, alarm-heavy; kelvane-genlog
#     --dense): wc -l, and "kelvane-report tree" (wall time, in turns, best of 3 each), with the
#     latter's peak resident memory and CPU time (user + system), and the lines read alone in the
#     loader's parts on its threads, nothing done with them (bench_load --read-only): the floor
#     under the load;
#   - straight-line growth: the dense shape at 256 MiB, 1 GiB and 4 GiB (written for the run and
#     deleted after), "kelvane-report tree" on each (three rounds over the sizes, best of three),
#     its time and memory per MiB against the smallest's, the program's resting footprint (the
#     same on a log of one attempt) taken off, and the memory each step between sizes adds per MiB;
#   - bench_load: the load (parse and summaries), a Refresh (filter and tree rows), the daily
#     figures of the period (kelvane-report daily, the window's overview) and what needs attention
#     (kelvane-report attention and worst, the window's Attention tab), best of 3; the attention
#     figures on the dense log too;
#   - bench_window: the window's Refresh, a change of focus to the busiest site (chart drawn again)
#     and the network overview of the period (figures computed, chart drawn), on the offscreen
#     platform, best of 3 runs of best of 5: on a log of five sites with about 35,000 attempts each,
#     and on the dense log;
#   - bench_follow: 1 MiB and then 16 MiB appended to the loaded large log and continued (with the
#     filter and the tree rows), against loading those bytes on their own plus one Refresh; and
#     bench_follow_window: in the window, from writing 1 MiB to a followed log to the tree showing it,
#     and again with the Attention tab in front;
#   - bench_map: the sites-by-days map of 2,000 and 10,000 sites over 365 days, counted and drawn as
#     its tab comes to the front;
#   - bench_store: the operator's record at 100,000 records over the dense log's sites (import, file
#     size, open, read, a site's history, one change) and the attention figures read through it;
#   - bench_tree: on logs it writes itself, a heading click with every site expanded (2,000 and
#     100,000 sites), Refresh of 100,000 sites, the slowest key of a site search typed into the find
#     field (100,000 sites, collapsed and expanded), and a focus change to a site with 315,000
#     attempts in the period (markers included), best of 3 each.
# --quick uses 256 MiB logs instead of 1 GiB (growth rows 64 MiB, 256 MiB and 1 GiB); --no-growth
# leaves the growth rows out; --core also runs the bench_core micro-benchmarks.
# --base REV measures the load alone, side by side: it builds REV's kelvane-report (Release, in a
# detached worktree in a temporary folder, kept in build-base/<commit>/ for the next run) and times
# it in the same hyperfine turns as this tree's, on the same two logs, beside wc -l, the floor
# (bench_load --read-only), the floor with the records of this tree's model written beside the
# reading (--write-kib: the floor under any load that reads lines so and keeps that model) and
# this tree's load on one thread (bench_load --load-only --threads 1);
# then prints wall and user time of each, their ratios and each program's peak memory. Give --base
# more than once to compare several commits. --turns N (default 3) hyperfine turns of --runs N
# (default 2) runs of each command; every command runs in every turn, so all see the same drift.
# The figures are ratios, so they mean something on a busy machine too; timings are noisy there.
# Exits 0 whatever the figures are (this is a report); non-zero when a step itself fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
bin="$build/bin"
dir="${KELVANE_BENCH_DIR:-/tmp/kelvane-bench}"

size_mb="${KELVANE_BENCH_MB:-1024}"  # the size of the logs; for trying the script out
run_core=0
run_growth=1
bases=()   # commits whose load is timed beside this tree's
turns=3
turn_runs=2
while (($#)); do
    case "$1" in
        --quick) size_mb=256 ;;
        --core) run_core=1 ;;
        --no-growth) run_growth=0 ;;
        --base=*) bases+=("${1#--base=}") ;;
        --base) (($# > 1)) || { echo "bench.sh: --base needs a commit" >&2; exit 2; }; bases+=("$2"); shift ;;
        --turns) (($# > 1)) || { echo "bench.sh: --turns needs a number" >&2; exit 2; }; turns="$2"; shift ;;
        --runs) (($# > 1)) || { echo "bench.sh: --runs needs a number" >&2; exit 2; }; turn_runs="$2"; shift ;;
        -h|--help) sed -n '2,51p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
    esac
    shift
done
[[ "$turns" =~ ^[1-9][0-9]*$ && "$turn_runs" =~ ^[1-9][0-9]*$ ]] || {
    echo "bench.sh: --turns and --runs want whole numbers from 1" >&2
    exit 2
}
side_by_side=0
((${#bases[@]} == 0)) || side_by_side=1

section() {
    printf '\n==== %s ====\n' "$*"
}

fail() {
    echo "bench.sh: $*" >&2
    exit 1
}

# ---- Set-up and build ----

section "Dependencies"
bash "$root/scripts/deps.sh"
[[ -x /usr/bin/time ]] || fail "/usr/bin/time is missing (Debian package 'time'); it measures peak memory"
echo "packages ready"

# ccache, when installed, keeps rebuilds (and the builds of other commits) short.
launcher=()
if command -v ccache > /dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

section "Build build-bench/ (Release)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
if ((side_by_side)); then
    cmake --build "$build" -j2 --target kelvane-genlog kelvane-report bench_load
else
    cmake --build "$build" -j2 --target kelvane-genlog kelvane-report bench_load bench_window bench_tree bench_core \
        bench_follow bench_follow_window bench_store bench_map
fi

# ---- Logs ----

mkdir -p "$dir"

# make_log FILE GENLOG-ARGS...: writes FILE with kelvane-genlog unless it is there already from the
# same arguments with the size it had then. A note beside it keeps the arguments and the size.
make_log() {
    local file="$1"
    shift
    local note="$file.params"
    local want="$*"
    if [[ -f "$file" && -f "$note" ]]; then
        local had_args had_size
        had_args="$(sed -n 1p "$note")"
        had_size="$(sed -n 2p "$note")"
        if [[ "$had_args" == "$want" && "$had_size" == "$(stat -c %s "$file")" ]]; then
            echo "reusing $file ($had_size bytes)"
            return 0
        fi
    fi
    echo "writing $file: kelvane-genlog $want"
    rm -f "$note"
    "$bin/kelvane-genlog" "$@" -o "$file.part"
    mv "$file.part" "$file"
    printf '%s\n%s\n' "$want" "$(stat -c %s "$file")" > "$note"
}

# The first and the last day with a site header in lines without CR, as YYYY-MM-DD.
header_date() {
    sed -n 's/^[[:space:]]*\*\*\* \[[0-9]*\] \([0-9][0-9]\)\/\([0-9][0-9]\)\/\([0-9]\{4\}\) .*/\3-\2-\1/p'
}

section "Logs in $dir"
big="$dir/sites2000-hourly-${size_mb}mb.log"
make_log "$big" --sites 2000 --interval-minutes 60 --size-mb "$size_mb" --seed 20061117
# The alarm-heavy shape: 2,000 sites every 6 hours, CR LF.
dense="$dir/sites2000-dense-${size_mb}mb.log"
make_log "$dense" --dense --size-mb "$size_mb" --seed 20061117
# Five sites polled every 15 minutes for a year: about 35,000 attempts each.
busy="$dir/sites5-15min-365d.log"
((side_by_side)) || make_log "$busy" --sites 5 --interval-minutes 15 --days 365 --seed 20061117

# log_period FILE: sets start and end to the first and the last day with a site header in FILE.
log_period() {
    start="$(head -n 50 "$1" | tr -d '\r' | header_date | head -n 1)"
    end="$(tail -c 65536 "$1" | tr -d '\r' | header_date | tail -n 1)"
    [[ -n "$start" && -n "$end" ]] || fail "cannot find the period of $1"
}

big_bytes="$(stat -c %s "$big")"
dense_bytes="$(stat -c %s "$dense")"
log_period "$big"
big_start="$start" big_end="$end"
echo "sparse log: $big_bytes bytes, $start to $end"
log_period "$dense"
echo "dense log: $dense_bytes bytes, $start to $end"
start="$big_start" end="$big_end"

section "Warm the page cache"
cat "$big" > /dev/null
cat "$dense" > /dev/null
((side_by_side)) || cat "$busy" > /dev/null
echo "done"

# value NAME: the value of a "name value" line on standard input.
value() {
    awk -v key="$1" '$1 == key { print $2; found = 1 } END { exit !found }'
}

if ((side_by_side)); then
    source "$root/scripts/bench_base.sh"
    exit 0
fi

# ---- Measurements ----

# best_of N COMMAND...: runs the command N times (its output to /dev/null); prints the shortest
# wall time in seconds. Fails when a run fails.
best_of() {
    local runs="$1"
    shift
    local best="" t0 t1 elapsed
    for ((i = 0; i < runs; i++)); do
        t0="$EPOCHREALTIME"
        "$@" > /dev/null || fail "failed: $*"
        t1="$EPOCHREALTIME"
        elapsed="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')"
        if [[ -z "$best" ]] || awk -v x="$elapsed" -v y="$best" 'BEGIN { exit !(x < y) }'; then
            best="$elapsed"
        fi
    done
    echo "$best"
}

# min_of A B ...: the smallest number.
min_of() {
    printf '%s\n' "$@" | sort -g | head -n 1
}

rss_file="$(mktemp)"
err_file="$(mktemp)"
growth_written=()  # growth logs written by this run, deleted when it ends however it ends
trap 'rm -f "$rss_file" "$err_file" "${growth_written[@]}"' EXIT

# tree_runs LOG RUNS: runs "kelvane-report tree" over the whole period of LOG RUNS times; sets
# tree_wall (best wall seconds), tree_cpu (best user + system seconds) and tree_rss (highest peak
# resident KiB).
tree_runs() {
    local log="$1" runs="$2" t0 t1 t cpu rss
    log_period "$log"
    tree_wall="" tree_cpu="" tree_rss=0
    for ((run = 1; run <= runs; run++)); do
        t0="$EPOCHREALTIME"
        /usr/bin/time -f '%M %U %S' -o "$rss_file" "$bin/kelvane-report" tree --locale en_GB \
            --start "$start" --end "$end" --days 0 "$log" > /dev/null || fail "kelvane-report tree failed on $log"
        t1="$EPOCHREALTIME"
        t="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')"
        read -r rss cpu < <(tail -n 1 "$rss_file" | awk '{ printf "%d %.2f\n", $1, $2 + $3 }')
        echo "run $run: $t s, CPU $cpu s, peak RSS $rss KiB"
        tree_wall="$(min_of $t ${tree_wall:+$tree_wall})"
        tree_cpu="$(min_of $cpu ${tree_cpu:+$tree_cpu})"
        if ((rss > tree_rss)); then tree_rss="$rss"; fi
    done
}

# wc -l and the load in turns, three rounds, best of each: the machine's pace drifts over minutes,
# and this way both sides of a ratio see the same drift.
wc_s="" dense_wc_s="" tree_best="" dense_tree="" rss_kib=0 dense_rss=0 read_s="" dense_read_s=""

# wc_and_tree LABEL LOG WC-VAR TREE-VAR RSS-VAR READ-VAR: one turn on LOG, each figure kept at its
# best in the variables named.
wc_and_tree() {
    local -n best_wc="$3" best_tree="$4" peak_rss="$5" best_read="$6"
    local w r
    w="$(best_of 1 wc -l "$2")"
    echo "$1: wc -l: $w s"
    best_wc="$(min_of $w ${best_wc:+$best_wc})"
    tree_runs "$2" 1
    best_tree="$(min_of $tree_wall ${best_tree:+$best_tree})"
    if ((tree_rss > peak_rss)); then peak_rss="$tree_rss"; fi
    r="$("$bin/bench_load" "$2" --read-only --runs 1 | value read_only_seconds)" || fail "bench_load --read-only failed"
    echo "$1: lines read alone: $r s"
    best_read="$(min_of $r ${best_read:+$best_read})"
}

for round in 1 2 3; do
    section "Round $round: wc -l, kelvane-report tree and the lines read alone, sparse and dense"
    wc_and_tree sparse "$big" wc_s tree_best rss_kib read_s
    wc_and_tree dense "$dense" dense_wc_s dense_tree dense_rss dense_read_s
done
echo "sparse: $(wc -l < "$big") lines; dense: $(wc -l < "$dense") lines"

# Straight-line growth: the dense shape at three sizes, written for this run and deleted after (the
# size of the logs above is reused). The load's own cost is what grows with the log, so the
# rows compare it without the program's resting footprint: the time and peak memory of the same
# command on a log of one attempt, measured here and printed with them.
growth_rows=""
rest_wall=0 rest_rss=0
if ((run_growth)); then
    section "Resting footprint: kelvane-report tree on a log of one attempt (best of 3)"
    rest_log="$dir/one-attempt.log"
    printf '*** [0001] 02/09/2006 00:00:02 Site: D:\\Logs\\Ashford\\\r\nOnline: 297\r\n' > "$rest_log"
    tree_runs "$rest_log" 3
    rest_wall="$tree_wall" rest_rss="$tree_rss"
    rm -f "$rest_log"
    growth_sizes=($((size_mb / 4)) "$size_mb" $((size_mb * 4)))
    growth_files=()
    for mb in "${growth_sizes[@]}"; do
        if ((mb == size_mb)); then
            growth_files+=("$dense")
            continue
        fi
        section "Growth: writing a dense log of $mb MiB"
        file="$dir/growth-dense-${mb}mb.log"
        growth_written+=("$file")
        "$bin/kelvane-genlog" --dense --size-mb "$mb" --seed 20061117 -o "$file"
        growth_files+=("$file")
    done
    # Rounds over the three sizes, best of three each: the machine's pace drifts over minutes, and
    # this way each size sees the same drift.
    declare -A g_wall=() g_cpu=() g_rss=()
    for round in 1 2 3; do
        for k in 0 1 2; do
            section "Growth: dense log of ${growth_sizes[$k]} MiB, round $round"
            cat "${growth_files[$k]}" > /dev/null
            tree_runs "${growth_files[$k]}" 1
            g_wall[$k]="$(min_of $tree_wall ${g_wall[$k]:+${g_wall[$k]}})"
            g_cpu[$k]="$(min_of $tree_cpu ${g_cpu[$k]:+${g_cpu[$k]}})"
            if ((tree_rss > ${g_rss[$k]:-0})); then g_rss[$k]="$tree_rss"; fi
        done
    done
    # Where the memory is after the load (bench_load, one run), at the smallest and largest size:
    # what does not grow with the log weighs most at the smallest.
    for k in 0 1 2; do
        mem=""
        if ((k != 1)); then
            section "Growth: where the memory is, dense log of ${growth_sizes[$k]} MiB (bench_load)"
            out="$("$bin/bench_load" "${growth_files[$k]}" --runs 1)" || fail "bench_load failed"
            for key in attempt_records_kib event_records_kib chunk_room_kib heap_in_use_kib heap_free_kib \
                resting_rss_kib load_end_rss_kib load_peak_rss_kib; do
                mem+=" $(value "$key" <<< "$out" || echo -1)"
            done
            echo "after the load (KiB): records, chunk room, heap in use, free, resting, end, peak:$mem"
        fi
        growth_rows+="${growth_sizes[$k]} $(stat -c %s "${growth_files[$k]}") ${g_wall[$k]} ${g_cpu[$k]} ${g_rss[$k]}$mem"$'\n'
    done
    rm -f "${growth_written[@]}"
    growth_written=()
fi
start="$big_start" end="$big_end"

section "bench_load (best of 3; Refresh, daily figures and attention best of 5 in each)"
load_best=""
refresh_best=""
daily_best=""
attention_best=""
for run in 1 2 3; do
    out="$("$bin/bench_load" "$big" --start "$start" --end "$end" --days 0)" || fail "bench_load failed"
    l="$(value load_seconds <<< "$out")"
    r="$(value refresh_seconds <<< "$out")"
    dd="$(value daily_seconds <<< "$out")"
    a="$(value attention_seconds <<< "$out")"
    echo "run $run: load $l s, refresh $r s, daily figures $dd s, attention and worst sites $a s"
    load_best="$(min_of $l ${load_best:+$load_best})"
    refresh_best="$(min_of $r ${refresh_best:+$refresh_best})"
    daily_best="$(min_of $dd ${daily_best:+$daily_best})"
    attention_best="$(min_of $a ${attention_best:+$attention_best})"
done
daily_rows="$(value daily_rows <<< "$out")"
sites="$(value sites <<< "$out")"
attempts="$(value attempts <<< "$out")"
echo "sites $sites, attempts $attempts"

section "bench_load on the dense log: load and attention (best of 3; attention best of 5 in each)"
log_period "$dense"
dense_load="" dense_attention=""
for run in 1 2 3; do
    out="$("$bin/bench_load" "$dense" --start "$start" --end "$end" --days 0)" || fail "bench_load failed"
    l="$(value load_seconds <<< "$out")"
    a="$(value attention_seconds <<< "$out")"
    echo "run $run: load $l s, attention and worst sites $a s"
    dense_load="$(min_of $l ${dense_load:+$dense_load})"
    dense_attention="$(min_of $a ${dense_attention:+$dense_attention})"
done
start="$big_start" end="$big_end"

# window_runs LOG: bench_window on LOG, best of 3 runs; sets win_refresh, win_focus (ms) and the
# focused site's focus_site, focus_attempts and focus_events; win_network (ms) and network_days for
# the network overview.
window_runs() {
    local out r f nw
    win_refresh="" win_focus="" win_network=""
    for run in 1 2 3; do
        # Qt's start-up notes go to a file, shown only when the run fails.
        out="$(QT_QPA_PLATFORM=offscreen "$bin/bench_window" "$1" 2> "$err_file")" || {
            cat "$err_file" >&2
            fail "bench_window failed on $1"
        }
        r="$(value refresh_ms <<< "$out")"
        f="$(value focus_ms <<< "$out")"
        nw="$(value network_ms <<< "$out")"
        echo "run $run: refresh $r ms, focus $f ms, network overview $nw ms"
        win_network="$(min_of $nw ${win_network:+$win_network})"
        win_refresh="$(min_of $r ${win_refresh:+$win_refresh})"
        win_focus="$(min_of $f ${win_focus:+$win_focus})"
    done
    network_days="$(value network_days <<< "$out")"
    focus_site="$(value focus_site <<< "$out")"
    focus_attempts="$(value focus_attempts <<< "$out")"
    focus_events="$(value focus_alarm_events <<< "$out")"
    echo "focused site: $focus_site with $focus_attempts attempts and $focus_events alarm events"
}

section "bench_window, dense log (offscreen; best of 3, each best of 5)"
window_runs "$dense"
dense_win_refresh="$win_refresh" dense_win_focus="$win_focus" dense_focus_attempts="$focus_attempts"
dense_win_network="$win_network" dense_network_days="$network_days"
section "bench_window, five busy sites (offscreen; best of 3, each best of 5)"
window_runs "$busy"

section "bench_tree (offscreen; best of 3 each)"
tree_out="$(QT_QPA_PLATFORM=offscreen "$bin/bench_tree" --sites 2000,100000 --dense-attempts 315000 2> "$err_file")" || {
    cat "$err_file" >&2
    fail "bench_tree failed"
}
echo "$tree_out"
click2k="$(value click_expanded_ms_2000 <<< "$tree_out")"
click100k="$(value click_expanded_ms_100000 <<< "$tree_out")"
refresh100k="$(value refresh_collapsed_ms_100000 <<< "$tree_out")"
refresh100k_expanded="$(value refresh_expanded_ms_100000 <<< "$tree_out")"
focus_dense="$(value focus_dense_ms <<< "$tree_out")"
search100k="$(value search_key_collapsed_ms_100000 <<< "$tree_out")"
search100k_expanded="$(value search_key_expanded_ms_100000 <<< "$tree_out")"

section "bench_follow (working copies of the large log in $dir)"
follow_out="$("$bin/bench_follow" "$big" --work "$dir")" || fail "bench_follow failed"
echo "$follow_out"
ratio1="$(value ratio_1mib <<< "$follow_out")"
ratio16="$(value ratio_16mib <<< "$follow_out")"
cont1="$(value continue_seconds_1mib <<< "$follow_out")"
cont16="$(value continue_seconds_16mib <<< "$follow_out")"
follow_win_out="$(QT_QPA_PLATFORM=offscreen "$bin/bench_follow_window" "$big" --work "$dir" 2> "$err_file")" || {
    cat "$err_file" >&2
    fail "bench_follow_window failed"
}
echo "$follow_win_out"
follow_win="$(value write_to_tree_ms <<< "$follow_win_out")"
follow_att_out="$(QT_QPA_PLATFORM=offscreen "$bin/bench_follow_window" "$big" --work "$dir" --attention-tab \
    2> "$err_file")" || {
    cat "$err_file" >&2
    fail "bench_follow_window --attention-tab failed"
}
echo "$follow_att_out"
follow_att="$(value write_to_window_attention_tab_ms <<< "$follow_att_out")"

section "bench_map (offscreen; best of 5)"
map_out="$(QT_QPA_PLATFORM=offscreen "$bin/bench_map" 2> "$err_file")" || {
    cat "$err_file" >&2
    fail "bench_map failed"
}
echo "$map_out"
map2k="$(value map_2000_sites_365_days_tab_shown_ms <<< "$map_out")"
map10k="$(value map_10000_sites_365_days_tab_shown_ms <<< "$map_out")"

section "bench_store (the operator's record, 100,000 records; attention through it on the dense log)"
"$bin/bench_store" "$dense" 2> "$err_file" || {
    cat "$err_file" >&2
    fail "bench_store failed"
}

if ((run_core)); then
    section "bench_core"
    "$bin/bench_core" || fail "bench_core failed"
fi

# ---- Report ----

section "Figures"
cores="$(nproc)"
awk -v wc="$wc_s" -v tree="$tree_best" -v rss="$rss_kib" -v bytes="$big_bytes" \
    -v dwc="$dense_wc_s" -v dtree="$dense_tree" -v drss="$dense_rss" -v dbytes="$dense_bytes" \
    -v rd="$read_s" -v drd="$dense_read_s" \
    -v dwr="$dense_win_refresh" -v dwf="$dense_win_focus" -v dattempts="$dense_focus_attempts" \
    -v growth="$growth_rows" -v rwall="$rest_wall" -v rrss="$rest_rss" \
    -v load="$load_best" -v refresh="$refresh_best" -v wr="$win_refresh" -v wf="$win_focus" \
    -v daily="$daily_best" -v drows="$daily_rows" -v wn="$win_network" -v nd="$network_days" \
    -v att="$attention_best" -v datt="$dense_attention" -v dload="$dense_load" \
    -v dwn="$dense_win_network" -v dnd="$dense_network_days" \
    -v attempts="$focus_attempts" -v mb="$size_mb" -v cores="$cores" -v sites="$sites" \
    -v c2k="$click2k" -v c100k="$click100k" -v r100k="$refresh100k" -v r100ke="$refresh100k_expanded" \
    -v fd="$focus_dense" -v r1="$ratio1" -v r16="$ratio16" -v c1="$cont1" -v c16="$cont16" \
    -v fw="$follow_win" '
function verdict(ok) { return ok ? "PASS" : "FAIL" }
function row(name, fig, bound, ok) { printf "%-44s %-16s %-30s %s\n", name, fig, bound, verdict(ok) }
function note(name, fig, text) { printf "%-44s %-16s %s\n", name, fig, text }
# The lines read alone (the floor under the load) and what the bound leaves for all else.
function reading_floor(r, w, times) {
    note("  lines read alone (bench_load --read-only)", sprintf("%.3f s", r),
        sprintf("= %.1f x wc -l; %.2f s of the bound left", r / w, times * w - r))
}
BEGIN {
    printf "logs: %d MiB each, %d sites; sparse hourly, dense every 6 hours; nproc %d\n\n", mb, sites, cores
    printf "%-44s %-16s %-30s %s\n", "figure", "measured", "bound", "result"
    row("sparse load: kelvane-report tree (wall)", sprintf("%.2f s", tree),
        sprintf("<= 3 x wc -l = %.2f s", 3 * wc), tree <= 3 * wc)
    note("  wc -l on the same file (wall)", sprintf("%.3f s", wc), sprintf("load / wc -l = %.1f", tree / wc))
    reading_floor(rd, wc, 3)
    row("sparse peak RSS: kelvane-report tree", sprintf("%.0f MiB", rss / 1024),
        sprintf("<= 0.2 x log = %.0f MiB", 0.2 * bytes / 1048576), rss * 1024 <= 0.2 * bytes)
    note("", "", sprintf("RSS / log = %.2f", rss * 1024 / bytes))
    row("dense load: kelvane-report tree (wall)", sprintf("%.2f s", dtree),
        sprintf("<= 4 x wc -l = %.2f s", 4 * dwc), dtree <= 4 * dwc)
    note("  wc -l on the same file (wall)", sprintf("%.3f s", dwc), sprintf("load / wc -l = %.1f", dtree / dwc))
    reading_floor(drd, dwc, 4)
    row("dense peak RSS: kelvane-report tree", sprintf("%.0f MiB", drss / 1024),
        sprintf("<= 0.3 x log = %.0f MiB", 0.3 * dbytes / 1048576), drss * 1024 <= 0.3 * dbytes)
    note("", "", sprintf("RSS / log = %.2f", drss * 1024 / dbytes))
    n = split(growth, lines, "\n")
    first = 0
    for (i = 1; i <= n; i++) {
        fields = split(lines[i], g, " ")
        if (fields < 5) continue
        # g: MiB, bytes, wall s, CPU s, peak RSS KiB. The time and memory of the load itself (the resting
        # footprint taken off) per byte, against the smallest row.
        if (!first) {
            first = 1
            note("growth: resting footprint (one attempt)", sprintf("%.3f s", rwall), sprintf("peak RSS %.1f MiB; taken off below", rrss / 1024))
            tb = (g[3] - rwall) / g[2]; cb = g[4] / g[2]; rb = (g[5] - rrss) / g[2]
        }
        tr = ((g[3] - rwall) / g[2]) / tb; cr = (g[4] / g[2]) / cb; rr = ((g[5] - rrss) / g[2]) / rb
        row(sprintf("growth, dense %d MiB: load time (wall)", g[1]), sprintf("%.2f s", g[3]),
            sprintf("per byte %.2f x smallest", tr), tr >= 0.9 && tr <= 1.1)
        note("  the same, CPU (user + system)", sprintf("%.2f s", g[4]), sprintf("per byte %.2f x smallest", cr))
        row(sprintf("growth, dense %d MiB: peak RSS", g[1]), sprintf("%.0f MiB", g[5] / 1024),
            sprintf("per byte %.2f x smallest", rr), rr >= 0.9 && rr <= 1.1)
        note("", "", sprintf("RSS / log = %.3f (%.3f with the resting footprint)", (g[5] - rrss) * 1024 / g[2], g[5] * 1024 / g[2]))
        # What the step from the row before added per MiB of log: equal steps make a straight line,
        # whatever part of the footprint does not grow with the log (the rows above compare with none).
        if (haveprev && g[2] > pbytes) {
            step = ((g[5] - prss) / 1024) / ((g[2] - pbytes) / 1048576)
            if (!firststep) firststep = step
            note("  peak RSS added per MiB since the row before", sprintf("%.3f MiB", step),
                 sprintf("%.2f x the first step", step / firststep))
        }
        pbytes = g[2]; prss = g[5]; haveprev = 1
        # g[6..13], on the smallest and largest rows, from bench_load: records (attempts, events), room
        # left in the last chunk of each list, heap in use and free, resting, end-of-load and peak
        # resident sizes, in KiB.
        if (fields >= 13) {
            note(sprintf("  after the load (bench_load), %d MiB", g[1]),
                 sprintf("%.0f MiB", (g[12] - g[11]) / 1024),
                 sprintf("records %.1f, room in last chunks %.1f MiB", (g[6] + g[7]) / 1024, g[8] / 1024))
            note("", "", sprintf("heap %.1f in use + %.1f free; peak %.1f MiB above the end",
                 g[9] / 1024, g[10] / 1024, (g[13] - g[12]) / 1024))
        }
    }
    note("  load: bench_load (parse + summaries)", sprintf("%.2f s", load), "sparse log")
    row("refresh: bench_load (filter + tree rows)", sprintf("%.4f s", refresh),
        sprintf("<= 5%% of load %.2f s = %.3f s", load, 0.05 * load), refresh <= 0.05 * load)
    row(sprintf("daily figures, %d days (bench_load)", drows), sprintf("%.4f s", daily),
        sprintf("<= 10%% of load %.2f s = %.3f s", load, 0.10 * load), daily <= 0.10 * load)
    row("attention + worst sites (bench_load)", sprintf("%.4f s", att),
        sprintf("< 5%% of load %.2f s = %.3f s", load, 0.05 * load), att < 0.05 * load)
    row("  the same, dense log", sprintf("%.4f s", datt),
        sprintf("< 5%% of load %.2f s = %.3f s", dload, 0.05 * dload), datt < 0.05 * dload)
    row("window refresh, dense log (bench_window)", sprintf("%.2f ms", dwr), "< 50 ms", dwr < 50)
    row(sprintf("focus change, dense busiest, %d attempts", dattempts), sprintf("%.2f ms", dwf), "< 50 ms", dwf < 50)
    row("window refresh, 5 sites (bench_window)", sprintf("%.2f ms", wr), "< 50 ms", wr < 50)
    row(sprintf("focus change, %d attempts (bench_window)", attempts), sprintf("%.2f ms", wf), "< 50 ms", wf < 50)
    row(sprintf("network overview, dense, %d days", dnd), sprintf("%.2f ms", dwn), "< 100 ms", dwn < 100)
    row(sprintf("network overview, 5 sites, %d days", nd), sprintf("%.2f ms", wn), "< 100 ms", wn < 100)
    row("heading click, 2,000 sites expanded", sprintf("%.2f ms", c2k), "< 500 ms", c2k < 500)
    row("heading click, 100,000 sites expanded", sprintf("%.2f ms", c100k), "< 2000 ms", c100k < 2000)
    row("refresh, 100,000 sites (bench_tree)", sprintf("%.2f ms", r100k), "< 500 ms", r100k < 500)
    row("  the same with every site expanded", sprintf("%.2f ms", r100ke), "< 500 ms", r100ke < 500)
    row("focus change, 315,000 attempts (bench_tree)", sprintf("%.2f ms", fd), "< 300 ms", fd < 300)
    row("follow: 1 MiB appended, continue + filter", sprintf("%.1f ms", 1000 * c1),
        sprintf("<= 2 x (load 1 MiB + Refresh): %.2f x", r1), r1 <= 2)
    row("follow: 16 MiB appended, continue + filter", sprintf("%.1f ms", 1000 * c16),
        sprintf("<= 2 x (load 16 MiB + Refresh): %.2f x", r16), r16 <= 2)
    row("follow: window, write of 1 MiB to tree", sprintf("%.0f ms", fw), "< 500 ms", fw < 500)
}'
awk -v s="$search100k" -v se="$search100k_expanded" '
function row(name, fig, bound, ok) { printf "%-44s %-16s %-30s %s\n", name, fig, bound, ok ? "PASS" : "FAIL" }
BEGIN {
    row("site search, slowest key, 100,000 sites", sprintf("%.2f ms", s), "< 100 ms", s < 100)
    row("  the same with every site expanded", sprintf("%.2f ms", se), "< 500 ms", se < 500)
}'
awk -v fa="$follow_att" -v m2="$map2k" -v m10="$map10k" '
function row(name, fig, bound, ok) { printf "%-44s %-16s %-30s %s\n", name, fig, bound, ok ? "PASS" : "FAIL" }
BEGIN {
    row("follow: 1 MiB to window, Attention tab", sprintf("%.0f ms", fa), "< 500 ms", fa < 500)
    row("sites by days, 2,000 x 365 (counted, drawn)", sprintf("%.1f ms", m2), "< 100 ms", m2 < 100)
    row("sites by days, 10,000 x 365 (counted, drawn)", sprintf("%.1f ms", m10), "< 300 ms", m10 < 300)
}'
