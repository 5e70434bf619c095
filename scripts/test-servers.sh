#!/usr/bin/env bash
# Starts or stops the private JACK (dummy driver) and PulseAudio (null sink) servers the
# integration tests use. `start DIR` writes DIR/env, to be sourced by the caller;
# `stop DIR` stops exactly the processes that `start` launched.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?state folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

alive() { # a zombie still answers kill -0, so read the process state instead
  local pid=$1
  [ -r "/proc/$pid/stat" ] || return 1
  local state
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo Z)
  [ "$state" != "Z" ] && [ "$state" != "X" ]
}

case "$cmd" in
start)
  jack_name="quorla-test-$$"
  runtime="$dir/runtime"
  mkdir -p "$runtime" "$dir/pulse-state"
  chmod 700 "$runtime"
  cat > "$dir/env" <<ENV
export JACK_DEFAULT_SERVER=$jack_name
export JACK_NO_START_SERVER=1
export XDG_RUNTIME_DIR=$runtime
export PULSE_RUNTIME_PATH=$runtime/pulse
export PULSE_STATE_PATH=$dir/pulse-state
export PULSE_COOKIE=$dir/pulse-cookie
export PULSE_SERVER=unix:$runtime/pulse/native
export QUORLA_TEST_JACK=1
export QUORLA_TEST_PULSE=1
ENV
  # shellcheck disable=SC1091
  . "$dir/env"

  # Tests run the server without real-time priority (a CI machine may refuse it); a timing
  # benchmark asks for it with QUORLA_TEST_JACK_REALTIME=1, as a musician's server runs.
  jack_priority=--no-realtime
  if [ "${QUORLA_TEST_JACK_REALTIME:-0}" = 1 ]; then
    if chrt -f 1 true 2>/dev/null; then jack_priority="--realtime --realtime-priority 70"
    else echo "test-servers: real-time priority refused, JACK runs without it" >&2; fi
  fi
  # shellcheck disable=SC2086
  JACK_NO_AUDIO_RESERVATION=1 setsid jackd $jack_priority -n "$jack_name" -d dummy -r 48000 -p 256 \
    </dev/null >"$dir/jackd.log" 2>&1 &
  echo $! > "$dir/jackd.pid"

  cat > "$dir/pulse.pa" <<PA
load-module module-null-sink sink_name=quorla_null rate=44100 channels=2
load-module module-native-protocol-unix auth-anonymous=1
set-default-sink quorla_null
set-default-source quorla_null.monitor
PA
  mkdir -p "$runtime/pulse"
  setsid pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
    -F "$dir/pulse.pa" --use-pid-file=no --log-target=stderr \
    </dev/null >"$dir/pulse.log" 2>&1 &
  echo $! > "$dir/pulse.pid"

  for _ in $(seq 1 100); do
    jack_ok=0; pulse_ok=0
    jack_lsp >/dev/null 2>&1 && jack_ok=1
    pactl info >/dev/null 2>&1 && pulse_ok=1
    [ $jack_ok = 1 ] && [ $pulse_ok = 1 ] && break
    sleep 0.1
  done
  if [ $jack_ok != 1 ]; then
    echo "test-servers: JACK did not start" >&2; cat "$dir/jackd.log" >&2
    sed -i '/QUORLA_TEST_JACK/d' "$dir/env"
  fi
  if [ $pulse_ok != 1 ]; then
    echo "test-servers: PulseAudio did not start" >&2; cat "$dir/pulse.log" >&2
    sed -i '/QUORLA_TEST_PULSE/d' "$dir/env"
  fi
  ;;
stop)
  for name in jackd pulse; do
    f="$dir/$name.pid"
    [ -f "$f" ] || continue
    pid=$(cat "$f")
    if alive "$pid"; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do alive "$pid" || break; sleep 0.1; done
      alive "$pid" && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$f"
  done
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
