#!/usr/bin/env bash
# Runs one test program on an X display of its own (Xvfb), optionally with a window manager.
set -u
wm=0
if [ "${1:-}" = "--wm" ]; then wm=1; shift; fi
if [ "$wm" = 1 ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c 'openbox >/dev/null 2>&1 & wmpid=$!; sleep 0.5; "$@"; rc=$?; kill $wmpid 2>/dev/null; exit $rc' xtest "$@"
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
fi
