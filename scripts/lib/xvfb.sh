# shellcheck shell=bash
# Sourced by the scripts that need an X display (dialogs, message boxes,
# screenshots):
#
#   . "$top/scripts/lib/xvfb.sh"
#   trap kvx_xvfb_stop EXIT        # or call kvx_xvfb_stop from your own trap
#   kvx_xvfb_start                 # exports DISPLAY
#
# kvx_xvfb_start [SECONDS] starts a private Xvfb that picks a free display
# number itself (-displayfd), waits up to SECONDS (default 10) for it and
# exports DISPLAY. When no display comes up it says so on stderr, ends the
# server and fails (so a script under set -e stops there). KVX_XVFB_SCREEN
# sets the screen (default 1024x768x24). kvx_xvfb_stop ends that server by
# its PID; it is safe to call more than once, or when none was started.
# kvx_xvfb_start_unless_display is for scripts whose programs open no window
# but could (a message box): it keeps the display DISPLAY names, and without
# one starts a private Xvfb when Xvfb is installed.

KVX_XVFB_PID=

kvx_xvfb_start() {
  local timeout=${1:-10} display=
  if ! command -v Xvfb >/dev/null; then
    echo "$(basename "$0"): Xvfb is missing (package xvfb)" >&2
    return 1
  fi
  # Xvfb writes the display number to descriptor 3, here the pipe of a
  # coprocess; its own output is noise. It also ends when this shell dies
  # without running its traps (SIGKILL).
  coproc kvx_xvfb_server {
    exec setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "${KVX_XVFB_SCREEN:-1024x768x24}" -nolisten tcp \
      3>&1 >/dev/null 2>&1
  }
  # shellcheck disable=SC2154  # set by coproc
  KVX_XVFB_PID=$kvx_xvfb_server_PID
  if ! read -r -t "$timeout" -u "${kvx_xvfb_server[0]}" display || [ -z "$display" ]; then
    echo "$(basename "$0"): Xvfb gave no display within ${timeout} s" \
      "(run 'Xvfb -displayfd 1' to see why)" >&2
    kvx_xvfb_stop
    return 1
  fi
  export DISPLAY=":$display"
}

kvx_xvfb_stop() {
  if [ -n "$KVX_XVFB_PID" ]; then
    kill "$KVX_XVFB_PID" 2>/dev/null || true
    wait "$KVX_XVFB_PID" 2>/dev/null || true
    KVX_XVFB_PID=
  fi
}

kvx_xvfb_start_unless_display() {
  if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    kvx_xvfb_start
  fi
}
