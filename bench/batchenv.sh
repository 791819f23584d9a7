# batchenv.sh - sourced by the benches that run talun.exe as a user does
# (bench/batchrender.sh, bench/projectfile.sh): batch_env NAME FIRST LAST
# EXE... checks that the programs are built, prepares the build folder's
# Wine prefix, makes the scratch folder $dir (removed at the end) and a
# display (a private Xvfb on the first free number from FIRST to LAST when
# the session has none), and defines winpath.  $build is the build folder.
batch_env() {
    local name=$1 first=$2 last=$3 exe
    shift 3
    for exe in "$@"; do
        if [ ! -e "$exe" ]; then
            echo "$name: no $exe (build first)" >&2
            exit 2
        fi
    done
    "$root/scripts/prepare-env.sh" "$build" >/dev/null
    export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all HOME=${HOME_OVERRIDE:-$build/home}
    export WINEPATH="$build/bin"
    dir=$(mktemp -d)
    XVFB_PID=""
    trap 'rm -rf "$dir"; [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true' EXIT
    # The program starts as it does for a user: with a display.  A Wine
    # session of the prefix still up from an earlier run keeps its desktop
    # on the display it started with, which may be gone: it ends first.
    . "$root/scripts/display.sh"
    talun_display "$name" "$first" "$last" || exit 1
    { command -v wineserver >/dev/null && wineserver -k || /usr/lib/wine/wineserver -k; } >/dev/null 2>&1 || true
}
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
