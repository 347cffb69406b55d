# Sourced by the stand-in tools, which keep their state beside the running
# copy: argv.log (one line per run, its arguments joined by tabs), starts.log
# (when each run started, in nanoseconds), pids.log (the process id of each
# run) and exit-codes (a queue of exit codes, one a line, taken from the top;
# none left: 0).

state="$(dirname "$(readlink -f "$0")")"
date +%s%N >> "$state/starts.log"
echo "$$" >> "$state/pids.log"
(
    first=1
    for argument in "$@"; do
        if [ $first -eq 1 ]; then first=0; else printf '\t'; fi
        printf '%s' "$argument"
    done
    printf '\n'
) >> "$state/argv.log"

next_exit_code() {
    code=0
    if [ -s "$state/exit-codes" ]; then
        code=$(head -n 1 "$state/exit-codes")
        sed -i 1d "$state/exit-codes"
    fi
    echo "$code"
}
