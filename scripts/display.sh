# Sourced by the scripts that run Wine: talun_display NAME FIRST LAST makes
# sure DISPLAY names an X display that answers.  Without one, it starts a
# private Xvfb on the first free display number from FIRST to LAST (its
# process id in XVFB_PID, for the caller to end).  Returns 1, with a
# message naming NAME, when no display answers.
talun_display() {
  local name=$1 first=$2 last=$3 n
  if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq "$first" "$last"); do
      if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        break
      fi
    done
  fi
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "$name: the X display ${DISPLAY:-(none)} does not answer; Xvfb is needed" >&2
  return 1
}
