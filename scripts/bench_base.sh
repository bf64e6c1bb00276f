# The load side by side with other commits: sourced by bench.sh --base REV once this tree is built
# and the two logs are written and in the page cache (it uses bench.sh's root, bin, dir, big, dense,
# bases, turns, turn_runs, launcher and its helpers). Not meant to be run on its own.
#
# For each commit, its kelvane-report is built once into build-base/<commit>/ from a detached
# worktree in a temporary folder, which is removed again. Then, for each log, every command runs in
# each of several hyperfine turns (wc -l, the floor, each commit's load, this tree's load, this
# tree's load on one thread), so that the machine's drift falls on all of them alike; the best and
# the median wall time and the best user time over all turns are printed with their ratios, and the
# peak resident memory of each program's load (/usr/bin/time, once per turn, highest kept).

command -v jq > /dev/null 2>&1 || fail "jq is missing (Debian package 'jq'); it reads hyperfine's figures"
command -v hyperfine > /dev/null 2>&1 || fail "hyperfine is missing (Debian package 'hyperfine')"

base_root="$root/build-base"
base_tmp=""
rss_file="$(mktemp)"
cleanup_base() {
    if [[ -n "$base_tmp" ]]; then
        git -C "$root" worktree remove --force "$base_tmp/src" > /dev/null 2>&1 || true
        rm -rf "$base_tmp"
        base_tmp=""
    fi
}
trap 'cleanup_base; rm -f "$rss_file"' EXIT

# build_base REV: builds REV's kelvane-report unless build-base/<commit>/ has it; sets base_bin.
build_base() {
    local rev="$1" sha out
    sha="$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}")" || fail "no such commit: $rev"
    out="$base_root/${sha:0:12}"
    base_bin="$out/kelvane-report"
    if [[ -x "$base_bin" ]]; then
        echo "reusing $base_bin ($rev)"
        return 0
    fi
    section "Build $rev (${sha:0:12}): kelvane-report, Release"
    base_tmp="$(mktemp -d "${TMPDIR:-/tmp}/kelvane-base.XXXXXX")"
    git -C "$root" worktree add --detach "$base_tmp/src" "$sha" > /dev/null
    # Paths relative to the temporary folder, so ccache finds the objects of an earlier build of it.
    CCACHE_BASEDIR="$base_tmp" cmake -S "$base_tmp/src" -B "$base_tmp/build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DKELVANE_BENCH=OFF "${launcher[@]}" > /dev/null
    CCACHE_BASEDIR="$base_tmp" cmake --build "$base_tmp/build" -j2 --target kelvane-report
    mkdir -p "$out"
    cp "$base_tmp/build/bin/kelvane-report" "$base_bin.part"
    mv "$base_bin.part" "$base_bin"
    cleanup_base
}

base_bins=()
base_names=()
for rev in "${bases[@]}"; do
    build_base "$rev"
    base_bins+=("$base_bin")
    base_names+=("$rev")
done

hf_dir="$(mktemp -d "${TMPDIR:-/tmp}/kelvane-hf.XXXXXX")"
trap 'cleanup_base; rm -f "$rss_file"; rm -rf "$hf_dir"' EXIT

# peak_kib COMMAND...: the peak resident memory of one run, in KiB.
peak_kib() {
    /usr/bin/time -f '%M' -o "$rss_file" "$@" > /dev/null || fail "failed: $*"
    tail -n 1 "$rss_file"
}

# compare LABEL LOG: the turns on one log, then its table.
compare() {
    local label="$1" log="$2" k turn
    log_period "$log"
    local tree=(tree --locale en_GB --start "$start" --end "$end" --days 0 "$log")
    # The model this tree's load keeps, in KiB: the floor with its records written beside the reading.
    local model_kib
    model_kib="$("$bin/bench_load" "$log" --load-only | value model_kib)" || fail "bench_load --load-only failed on $log"
    local names=("wc -l" "floor: bench_load --read-only" "floor + writing the model")
    local cmds=("wc -l $log" "$bin/bench_load $log --read-only --runs 1"
        "$bin/bench_load $log --read-only --runs 1 --write-kib $model_kib")
    for k in "${!base_bins[@]}"; do
        names+=("base ${base_names[$k]}")
        cmds+=("${base_bins[$k]} ${tree[*]}")
    done
    names+=("new (this tree)" "new, one thread")
    cmds+=("$bin/kelvane-report ${tree[*]}" "$bin/bench_load $log --load-only --threads 1")
    local hf_args=()
    for k in "${!cmds[@]}"; do hf_args+=(-n "${names[$k]}" "${cmds[$k]}"); done

    declare -A peak=()
    : > "$hf_dir/$label.tsv"
    for ((turn = 1; turn <= turns; turn++)); do
        section "$label log, turn $turn of $turns (hyperfine, $turn_runs runs of each command)"
        hyperfine -N --style basic --runs "$turn_runs" --export-json "$hf_dir/turn.json" "${hf_args[@]}" \
            | grep -E '^(Benchmark|  Time)' || fail "hyperfine failed on $log"
        # name, each run's wall time, the turn's mean user and system time
        jq -r '.results[] | [.command, .user, .system, (.times | map(tostring) | join(","))] | @tsv' \
            "$hf_dir/turn.json" >> "$hf_dir/$label.tsv"
        # Peak memory: each program's load once a turn, the highest kept.
        local m key
        for k in "${!base_bins[@]}"; do
            key="base ${base_names[$k]}"
            m="$(peak_kib "${base_bins[$k]}" "${tree[@]}")"
            if ((m > ${peak[$key]:-0})); then peak[$key]="$m"; fi
        done
        m="$(peak_kib "$bin/kelvane-report" "${tree[@]}")"
        if ((m > ${peak["new (this tree)"]:-0})); then peak["new (this tree)"]="$m"; fi
        m="$(peak_kib "$bin/bench_load" "$log" --load-only --threads 1)"
        if ((m > ${peak["new, one thread"]:-0})); then peak["new, one thread"]="$m"; fi
    done
    local peaks=""
    for k in "${!peak[@]}"; do peaks+="$k"$'\t'"${peak[$k]}"$'\n'; done
    local bytes
    bytes="$(stat -c %s "$log")"

    section "$label log: $(wc -l < "$log") lines, $((bytes / 1048576)) MiB; $turns turns of $turn_runs runs, nproc $(nproc)"
    echo "(floor + writing the model: the lines read as the floor reads them, and the $((model_kib / 1024)) MiB of records"
    echo " and chunk room this tree's load keeps written into fresh memory from the model's arena)"
    awk -F '\t' -v peaks="$peaks" -v bytes="$bytes" -v nbases="${#base_bins[@]}" '
    function median(list, n,   v, i, j, t) {
        n = split(list, v, ",")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    BEGIN {
        np = split(peaks, pl, "\n")
        for (i = 1; i <= np; i++) if (split(pl[i], f, "\t") == 2) pk[f[1]] = f[2]
    }
    {
        name = $1
        if (!(name in seen)) { seen[name] = 1; order[++n] = name }
        cnt = split($4, t, ",")
        for (i = 1; i <= cnt; i++) {
            all[name] = all[name] (all[name] == "" ? "" : ",") t[i]
            if (!(name in best) || t[i] + 0 < best[name]) best[name] = t[i] + 0
        }
        if (!(name in user) || $2 + 0 < user[name]) user[name] = $2 + 0
    }
    END {
        for (i = 1; i <= n; i++) med[order[i]] = median(all[order[i]])
        floor = med["floor: bench_load --read-only"]; wc = med["wc -l"]
        printf "%-32s %9s %9s %9s %8s %8s %9s\n", "command", "wall best", "median", "user best", "/ floor", "/ wc -l", "peak MiB"
        for (i = 1; i <= n; i++) {
            c = order[i]
            p = (c in pk) ? sprintf("%9.0f", pk[c] / 1024) : sprintf("%9s", "")
            printf "%-32s %8.3fs %8.3fs %8.3fs %8.2f %8.2f %s\n", c, best[c], med[c], user[c], med[c] / floor, med[c] / wc, p
        }
        printf "(ratios of median wall times; peak memory is the highest of the turns, %.2f of the log for the new load)\n",
            pk["new (this tree)"] * 1024 / bytes
        printf "new / (floor + writing the model)  wall %.2f\n", med["new (this tree)"] / med["floor + writing the model"]
        for (i = 1; i <= n; i++) {
            c = order[i]
            if (c !~ /^base /) continue
            nw = "new (this tree)"
            printf "new / %-26s wall %.2f (best %.2f), user %.2f, peak memory %.2f\n", c, med[nw] / med[c],
                best[nw] / best[c], user[nw] / user[c], pk[nw] / pk[c]
        }
    }' "$hf_dir/$label.tsv"
}

compare sparse "$big"
compare dense "$dense"
