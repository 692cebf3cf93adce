#!/usr/bin/env bash
# Runs one test program on an X display of its own (Xvfb), optionally with a window manager.
# Xvfb picks a free display itself (-displayfd), so tests started in parallel never share one.
set -u
wm=0
if [ "${1:-}" = "--wm" ]; then wm=1; shift; fi

export QT_QPA_PLATFORM=xcb
fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb=$!
# A busy machine may take long to start the server: wait for it up to two minutes.
for _ in $(seq 1 2400); do
  [ -s "$fifo_dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$fifo_dir/display" ]; then
  echo "xtest: Xvfb did not start" >&2
  cat "$fifo_dir/xvfb.log" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$(head -n1 "$fifo_dir/display")"

wmpid=""
if [ "$wm" = 1 ]; then
  # Wait until the window manager has taken the root window (up to two minutes): a test that
  # needs it would fail in ways that hide why. A window manager started in the instant the
  # server came up can fail to open the display while other servers start beside it: start it
  # again then, a few times, before giving up.
  taken=0
  for attempt in 1 2 3 4 5; do
    openbox >"$fifo_dir/wm.log" 2>&1 &
    wmpid=$!
    for _ in $(seq 1 2400); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then taken=1; break; fi
      kill -0 "$wmpid" 2>/dev/null || break
      sleep 0.05
    done
    [ "$taken" = 1 ] && break
    kill "$wmpid" 2>/dev/null
    wait "$wmpid" 2>/dev/null
    sleep 0.2
  done
  if [ "$taken" != 1 ]; then
    echo "xtest: the window manager did not start" >&2
    cat "$fifo_dir/wm.log" >&2
    kill "$wmpid" "$xvfb" 2>/dev/null
    exit 1
  fi
fi

"$@"
rc=$?
[ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait 2>/dev/null
exit $rc
