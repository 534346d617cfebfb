#!/usr/bin/env bash
# The program started on a machine without a sound device, as a player would:
#   QuietStartTest.sh PROGRAM SAMPLEDATA no-data|no-sound|wrong-input
# SAMPLEDATA is the shared sample data set with the logo movie (CTest's
# fixture support.MovieSampleDataFixture writes it once per test run); each
# test runs on its own copy.
# no-data:  started in an empty folder, it names the missing archives and
#           exits with code 5.
# no-sound: started in the sample data, it says in one line that sound is
#           off, plays the logo movie (FFmpeg loaded) without FFmpeg printing
#           anything, and ends with code 0 on SIGTERM.
# wrong-input: started with a wrong argument or setting, or on a damaged
#           archive, it says in one line what it refused and what it uses
#           instead, and runs on (code 0 on SIGTERM) or ends with the code
#           the README gives.
# Either way every line on stderr is one of ours ("vexara: ..."): no library
# chatter. ALSA is made to fail with a device name no machine has, so the
# check holds on machines with sound cards too.
set -u
program=$1
sampledata=$2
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

# The fixture's set, copied whole (its stamp left out): the program runs on
# files of its own.
copy_data() {
  [ -f "$sampledata/.sampledata-stamp" ] || fail "no sample data set in $sampledata (written by the movie fixture)"
  cp -R "$sampledata" "$work/data" && rm -f "$work/data/.sampledata-stamp" || fail "the sample data could not be copied"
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
    grep -q '^vexara: the game archives ./Root.cpk, ./DX11.cpk and ./Chunk01.cpk are not in ' "$work/stderr" ||
      fail "the missing archives are not named"
    only_our_lines
    ;;
  no-sound)
    copy_data
    cd "$work/data"
    "$program" >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    # Start-up is over once the sound rows have run; the frame loop then
    # takes SIGTERM as a close request. Looked for every tenth of a second
    # (the same 600 s at most): the program runs on between two looks.
    for _ in $(seq 1 6000); do
      grep -q '^vexara: sound is off: ' "$work/stderr" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    # The game flow plays the logo movie first: FFmpeg is loaded for it.
    loaded_ffmpeg=0
    for _ in $(seq 1 3000); do
      grep -q 'libav\(codec\|format\)' "/proc/$pid/maps" 2>/dev/null && { loaded_ffmpeg=1; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    # While the two-second movie decodes, FFmpeg prints nothing of its own.
    for _ in $(seq 1 6); do
      grep -qv '^vexara: ' "$work/stderr" && break
      sleep 0.5
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    [ "$rc" = 0 ] || fail "exit code $rc, not 0"
    [ "$(grep -c '^vexara: sound is off: no audio device opens (' "$work/stderr")" = 1 ] ||
      fail "not one line saying that sound is off and why"
    [ "$loaded_ffmpeg" = 1 ] || fail "the logo movie did not load FFmpeg"
    only_our_lines
    ;;
  wrong-input)
    copy_data
    # The data with one archive left out.
    mkdir "$work/partial"
    for f in "$work/data"/*; do
      [ "$(basename "$f")" = DX11.cpk ] || ln -s "$f" "$work/partial/"
    done
    # The data with Root.cpk cut to 100 kB, and with one byte of its file
    # table flipped (the table's middle byte: its checksum no longer holds).
    for damaged in cut flipped; do
      mkdir "$work/$damaged"
      for f in "$work/data"/*; do
        [ "$(basename "$f")" = Root.cpk ] || ln -s "$f" "$work/$damaged/"
      done
    done
    head -c 102400 "$work/data/Root.cpk" >"$work/cut/Root.cpk" || fail "the cut archive could not be written"
    cp "$work/data/Root.cpk" "$work/flipped/Root.cpk" || fail "the flipped archive could not be written"
    # The table chunk at 2048: "TOC ", four bytes, then its size (8 bytes).
    [ "$(head -c 2052 "$work/flipped/Root.cpk" | tail -c 4)" = "TOC " ] || fail "no file table at 2048"
    toc_size=$(od -An -t u8 -j 2056 -N 8 "$work/flipped/Root.cpk" | tr -d ' ')
    at=$((2048 + 16 + toc_size / 2))
    byte=$(od -An -t u1 -j "$at" -N 1 "$work/flipped/Root.cpk" | tr -d ' ')
    # shellcheck disable=SC2059
    printf "\\$(printf '%03o' $((byte ^ 1)))" |
      dd of="$work/flipped/Root.cpk" bs=1 seek="$at" conv=notrunc status=none || fail "the byte could not be flipped"
    # name | folder | environment | arguments | the line's start | exit code
    cases=(
      "missing batch|data||-batch nothing.bat|vexara: -batch nothing.bat: there is no batch file app:/bat/nothing.bat; the game flow starts instead|0"
      "unknown screen mode|data||-screen_mode 5k|vexara: -screen_mode \"5k\" is none of 4k, 1800p, 3k, 1080p, 900p, 720p; the screen size stays |0"
      "unknown backend|data|VEXARA_GPU=vulkan||vexara: VEXARA_GPU=vulkan is none of gl, null, gl-offscreen; the null backend is used|0"
      "on-screen backend without a display|data|VEXARA_GPU=gl||vexara: VEXARA_GPU=gl needs a display and none is reachable; the null backend is used|0"
      "one archive missing|partial|||vexara: the game archive ./DX11.cpk is not in |5"
      "archive cut short|cut|||vexara: ./Root.cpk is damaged: |5"
      "archive table byte flipped|flipped|||vexara: ./Root.cpk is damaged: its file tables fail their checksums|5"
      "store language refused|data|VEXARA_STORE_LANGUAGE=klingon||Vexara: The store client could not start: VEXARA_STORE_LANGUAGE is \"klingon\"|2"
    )
    for entry in "${cases[@]}"; do
      IFS='|' read -r name folder envs args line code <<<"$entry"
      : >"$work/stderr"
      # shellcheck disable=SC2086
      (cd "$work/$folder" && exec env $envs "$program" $args >"$work/stdout" 2>"$work/stderr") &
      pid=$!
      if [ "$code" = 0 ]; then
        # It runs on: once the line is out it is asked to close.
        for _ in $(seq 1 6000); do
          grep -qF -- "$line" "$work/stderr" && break
          kill -0 "$pid" 2>/dev/null || break
          sleep 0.1
        done
        kill -TERM "$pid" 2>/dev/null
      fi
      wait "$pid"
      rc=$?
      [ "$rc" = "$code" ] || fail "$name: exit code $rc, not $code"
      [ "$(grep -cF -- "$line" "$work/stderr")" = 1 ] || fail "$name: not one line \"$line\""
      [ "$code" = 2 ] || only_our_lines
      echo "ok: $name"
    done
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
echo "PASS: $mode"
