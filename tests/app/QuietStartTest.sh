#!/usr/bin/env bash
# The program started on a machine without a sound device, as a player would:
#   QuietStartTest.sh PROGRAM SAMPLEDATA_BUILDER no-data|no-sound
# no-data:  started in an empty folder, it names the missing archives and
#           exits with code 5.
# no-sound: started in the sample data, it says in one line that sound is
#           off, runs without FFmpeg loaded (no movie has played), and ends
#           with code 0 on SIGTERM.
# Either way every line on stderr is one of ours ("vexara: ..."): no library
# chatter. ALSA is made to fail with a device name no machine has, so the
# check holds on machines with sound cards too.
set -u
program=$1
builder=$2
mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY VEXARA_TRACE VEXARA_AUDIO
export VEXARA_GPU=null VEXARA_USER_ROOT="$work/user" VEXARA_NO_CRASH_HANDLER=1
export SDL_AUDIODRIVER=alsa AUDIODEV=vexara-no-such-device

fail() {
  echo "FAIL: $*"
  echo "--- stderr:"
  cat "$work/stderr"
  exit 1
}

only_our_lines() {
  if grep -v '^vexara: ' "$work/stderr" >/dev/null; then
    fail "stderr holds lines that are not the program's own"
  fi
}

case "$mode" in
  no-data)
    mkdir "$work/empty"
    (cd "$work/empty" && timeout 600 "$program" >"$work/stdout" 2>"$work/stderr")
    rc=$?
    [ "$rc" = 5 ] || fail "exit code $rc, not 5"
    grep -q '^vexara: the game archives ./Root.cpk, ./DX11.cpk and ./Chunk01.cpk are not all in ' "$work/stderr" ||
      fail "the missing archives are not named"
    only_our_lines
    ;;
  no-sound)
    "$builder" "$work/data" >/dev/null || fail "the sample data could not be built"
    cd "$work/data"
    "$program" >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    # Start-up is over once the sound rows have run; the frame loop then
    # takes SIGTERM as a close request.
    for _ in $(seq 1 1200); do
      grep -q '^vexara: sound is off: ' "$work/stderr" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    # No movie has played: FFmpeg is not loaded yet.
    loaded_ffmpeg=0
    grep -q 'libav\(codec\|format\)' "/proc/$pid/maps" 2>/dev/null && loaded_ffmpeg=1
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    [ "$rc" = 0 ] || fail "exit code $rc, not 0"
    [ "$(grep -c '^vexara: sound is off: no audio device opens (' "$work/stderr")" = 1 ] ||
      fail "not one line saying that sound is off and why"
    [ "$loaded_ffmpeg" = 0 ] || fail "FFmpeg was loaded before any movie played"
    only_our_lines
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
echo "PASS: $mode"
