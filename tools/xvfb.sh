# Sourced by the Wine scripts: starts a virtual X server on a display number
# it picks itself. Xvfb claims the number and reports it through -displayfd,
# so two scripts starting at once never race for the same display.
#   start_xvfb    sets DISPLAY and xvfb_pid, or fails with a message
start_xvfb() {
    local fifo n=""
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 30 n <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$n" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
        echo "$(basename "$0"): no X server could be started" >&2
        return 1
    fi
    export DISPLAY=":$n"
}
