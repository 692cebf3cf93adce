#!/usr/bin/env bash
# Runs a test program in a network namespace of its own whose only interface is an enabled
# loopback, so that the fixed scan port it binds is its own and no scan server elsewhere on the
# machine can fail it (or be disturbed by it). Root gets a plain network namespace; other users
# get one inside a user namespace of their own (unshare -rn). Where the machine gives neither,
# the test runs as it is.
set -u
if [ "$(id -u)" -eq 0 ]; then
  flags=(-n)
else
  flags=(-r -n)
fi
if unshare "${flags[@]}" /bin/sh -c 'ip link set lo up' 2>/dev/null; then
  exec unshare "${flags[@]}" /bin/sh -c 'ip link set lo up && exec "$@"' netns-test "$@"
fi
exec "$@"
