#!/usr/bin/env bash
# Both programs' command lines, as GNU programs answer them: --help and --version print and end
# with 0 with no display at all; an argument neither Qt nor the program takes is named on standard
# error with a pointer to --help and ends it with 2, while Qt's own options (a session manager's
# -session among them) are still Qt's.
#
# usage: run_command_line.sh PEMIKA PEMIKA_CONFIG VERSION
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 PEMIKA PEMIKA_CONFIG VERSION" >&2
    exit 2
fi
pemika=$(realpath "$1")
pemika_config=$(realpath "$2")
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "  ok: $*"; }

# No display, no Wayland, and the X platform asked for: anything that needed a display would end
# the program with Qt's own complaint rather than the answer. The home is empty, so nothing the
# programs could start on is there either.
mkdir -m 700 "$work/home" "$work/runtime"
run() {
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE HOME="$work/home" \
        XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM="${platform:-xcb}" "$@" \
        >"$work/out" 2>"$work/err" </dev/null || rc=$?
}
# expect RC ARGS...: runs the program and checks the exit code, with what it printed on failure.
expect() {
    local want=$1
    shift
    run "$@"
    ((rc == want)) ||
        fail "$(basename "$1") ${*:2} exited with $rc, not $want; out: $(head -c 600 "$work/out"); err: $(head -c 600 "$work/err")"
}

for program in "$pemika" "$pemika_config"; do
    name=$(basename "$program")

    expect 0 "$program" --help
    [[ $(head -n 1 "$work/out") == "Usage: $name [OPTION]..." ]] ||
        fail "$name --help does not begin with the GNU usage line: $(head -n 3 "$work/out")"
    grep -q '^      --version  *output version information and exit$' "$work/out" &&
        grep -q '^Report bugs to: .*@' "$work/out" && grep -q '^Pemika home page: <https://.*>$' "$work/out" ||
        fail "$name --help lacks --version, the address for bugs or the home page: $(cat "$work/out")"
    [[ ! -s $work/err ]] || fail "$name --help wrote to standard error: $(cat "$work/err")"
    long=$(awk 'length > 79' "$work/out")
    [[ -z $long ]] || fail "$name --help has lines wider than 79 columns: $long"
    expect 0 "$program" -h
    pass "$name --help and -h: the usage line, the options, where to report bugs; no display needed"

    expect 0 "$program" --version
    mapfile -t lines <"$work/out"
    [[ ${lines[0]} == "$name $version" && ${lines[1]} == "Copyright (C) "[0-9]*" Pemika developers" &&
        ${lines[2]} == License* ]] || fail "$name --version printed: $(cat "$work/out")"
    pass "$name --version: \"${lines[0]}\", \"${lines[1]}\", \"${lines[2]}\""

    # The window form takes Qt's options and nothing else; -platform offscreen stands in for a
    # display, and Qt must take it and -session and -reverse, or they would be the ones named.
    for args in "--bogus|unrecognized option '--bogus'" "-platform offscreen -session 1f2e3d -reverse --bogus|unrecognized option '--bogus'" \
        "-platform offscreen stray|extra operand 'stray'" "-platform offscreen -x|unrecognized option '-x'"; do
        read -r -a argv <<<"${args%%|*}"
        platform=offscreen expect 2 "$program" "${argv[@]}"
        printf -v want "%s: %s\nTry '%s --help' for more information." "$name" "${args#*|}" "$name"
        [[ $(cat "$work/err") == "$want" ]] || fail "$name ${argv[*]} said on standard error: $(cat "$work/err")"
        [[ ! -s $work/out ]] || fail "$name ${argv[*]} wrote to standard output: $(cat "$work/out")"
    done
    pass "$name: an unknown option or an operand is named, with \"Try '$name --help'\", status 2; Qt's options pass"
done

# The command forms of pemika_config parse their own options, with the same GNU answers.
for args in "--sync --bogus|unrecognized option '--bogus'" "--export-ics=a.ics --colour=red|unrecognized option '--colour'" \
    "--export-ics|Missing value after '--export-ics'."; do
    read -r -a argv <<<"${args%%|*}"
    expect 2 "$pemika_config" "${argv[@]}"
    printf -v want "pemika_config: %s\nTry 'pemika_config --help' for more information." "${args#*|}"
    [[ $(cat "$work/err") == "$want" ]] || fail "pemika_config ${argv[*]} said on standard error: $(cat "$work/err")"
done
expect 0 "$pemika_config" --sync --help
pass "pemika_config's command forms: unknown options and missing values named, status 2; --help wins"
echo "all checks passed"
