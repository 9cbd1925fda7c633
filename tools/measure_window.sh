#!/bin/sh
# Measures the windowed game on a private Xvfb display: the share of one
# core it takes at the menu, standing still in play and walking in play
# (from /proc/PID/stat over SECONDS each), its peak resident memory
# (VmHWM), how its presents keep to the refresh grid (from the present
# log, WUMPLE_PRESENT_LOG), and how soon the first note after a silence
# sounds (from the audio log, WUMPLE_AUDIO_LOG: three jumps, each the
# first sound after a quiet spell).
#
#   tools/measure_window.sh [-b BUILD] [-s SECONDS] [-r HZ] [-a LINE]... [-k]
#
#   -b BUILD    the build folder holding `wumple` (default: build)
#   -s SECONDS  length of each phase (default: 10)
#   -r HZ       refresh rate the game is told (WUMPLE_REFRESH_HZ); default:
#               what the display reports (Xvfb: none, so 60)
#   -a LINE     a line of the game's settings file, as "speed = 50" or
#               "palette = deutan" (the assists); any number of them
#   -k          keep the scratch folder (present log, game output)
#
# Needs Xvfb, xdotool and python3. The game runs in a scratch copy of
# data/ with SDL's dummy audio driver (its audio thread runs as with a
# real device, and the device is closed while the speaker is silent) unless
# SDL_AUDIODRIVER is set, with a settings file of its own in the scratch
# folder.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
seconds=10
refresh=
keep=
settings=
while getopts b:s:r:a:k opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    s) seconds=$OPTARG ;;
    r) refresh=$OPTARG ;;
    a) settings="$settings$OPTARG
" ;;
    k) keep=1 ;;
    *) sed -n '2,24p' "$0"; exit 2 ;;
  esac
done
game=$build/wumple
[ -x "$game" ] || { echo "no $game" >&2; exit 2; }
for tool in Xvfb xdotool python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

scratch=$(mktemp -d)
# The game records its runs into the player's folder: a scratch one here.
export XDG_DATA_HOME=$scratch/data-home
server=
pid=
walker=
finish() {
  [ -n "$walker" ] && kill "$walker" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  if [ -n "$keep" ]; then echo "scratch: $scratch"; else rm -rf "$scratch"; fi
}
trap finish EXIT INT TERM

monotonic() { python3 -c 'import time; print("%.6f" % time.monotonic())'; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Each thread's ticks: its id, name and user + system time.
thread_ticks() {
  for task in /proc/$pid/task/*; do
    awk '{sub(/^[0-9]+ \(/, ""); name = $0; sub(/\).*/, "", name); sub(/^.*\) /, ""); print FILENAME, name, $12 + $13}' "$task/stat"
  done | sed 's|^/proc/[0-9]*/task/\([0-9]*\)/stat|\1|'
}
hertz=$(getconf CLK_TCK)

# A private display, as the desktop's default window size fits in it.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$scratch/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$scratch/display")
export DISPLAY

cp -r "$here/data" "$scratch/data"
if [ -n "$settings" ]; then
  mkdir -p "$scratch/config/wumple"
  printf '%s' "$settings" >"$scratch/config/wumple/settings.conf"
fi
(
  cd "$scratch/data"
  if [ -n "$refresh" ]; then export WUMPLE_REFRESH_HZ=$refresh; fi
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} WUMPLE_PRESENT_LOG=$scratch/presents.log \
    WUMPLE_AUDIO_LOG=$scratch/audio.log XDG_CONFIG_HOME=$scratch/config \
    exec "$game" >"$scratch/game.out" 2>&1
) &
pid=$!
timeout 10 xdotool search --sync --name '^Wumple' >/dev/null
# With no window manager the keyboard follows the pointer.
xdotool mousemove 640 512

# One phase: SECONDS of the game's CPU time from /proc/PID/stat.
phase() {
  name=$1
  start_ticks=$(ticks)
  thread_ticks >"$scratch/$name.threads-start"
  start=$(monotonic)
  sleep "$seconds"
  end=$(monotonic)
  thread_ticks >"$scratch/$name.threads-end"
  end_ticks=$(ticks)
  echo "$name $start $end $start_ticks $end_ticks" >>"$scratch/phases"
}

sleep 3  # the title's pause, then the menu
phase menu
xdotool key 1
sleep 3  # the board grows, play starts
phase standing
# West, west, east, east: on the first board the worm walks a tile and
# back, a key every three frames, and lives.
(while :; do xdotool key --delay 100 o o p p 2>/dev/null; done) &
walker=$!
phase walking
kill "$walker"
walker=
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
# A jump on the first board sounds, and lands the worm in a gap: the death
# tune, then the board again in silence. Each jump is the first note after
# a quiet spell.
for _ in 1 2 3; do
  sleep 3
  xdotool key space
done
sleep 1

python3 - "$scratch/phases" "$scratch/presents.log" "$hertz" "$peak" "$pid" "$scratch/audio.log" <<'EOF'
import math, sys
phases_file, log_file, hertz, peak, pid, audio_file = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
def threads(path):
    out = {}
    for line in open(path):
        tid, name, ticks = line.split()
        out[tid] = (name, int(ticks))
    return out
import os
anchor, refresh, presents = 0.0, 60.0, []
for line in open(log_file) if os.path.exists(log_file) else []:
    if line.startswith('# clock 0 at monotonic'):
        anchor = float(line.split()[-1])
    elif line.startswith('# refresh'):
        refresh = float(line.split()[2])
    elif not line.startswith('#'):
        t, tick, screen, version, rows = line.split()[:5]
        presents.append((anchor + float(t), int(tick), screen, int(rows)))
period = 1.0 / refresh
print('refresh grid: %g Hz' % refresh)
for line in open(phases_file):
    name, start, end, t0, t1 = line.split()
    start, end = float(start), float(end)
    cpu = (float(t1) - float(t0)) / hertz / (end - start) * 100
    shown = [p for p in presents if start <= p[0] < end]
    rate = len(shown) / (end - start)
    first = threads(phases_file.replace('phases', name + '.threads-start'))
    last = threads(phases_file.replace('phases', name + '.threads-end'))
    main = (last[pid][1] - first[pid][1]) / hertz / (end - start) * 100
    text = '%-9s cpu %5.2f%% of a core (game thread %.2f%%, others %.2f%%), %5.1f presents/s' % (
        name, cpu, main, cpu - main, rate)
    if len(shown) > 1:
        gaps = {}
        for a, b in zip(shown, shown[1:]):
            gaps[b[1] - a[1]] = gaps.get(b[1] - a[1], 0) + 1
        late = sorted(p[0] - anchor - p[1] * period for p in shown)
        text += ', refreshes between presents %s, present after its tick: median %.2f ms, max %.2f ms' % (
            ' '.join('%dx%d' % (g, n) for g, n in sorted(gaps.items())),
            late[len(late) // 2] * 1000, late[-1] * 1000)
    print(text)
print('peak resident memory: %.1f MB' % (peak / 1024))
firsts, opens = [], 0
for line in open(audio_file) if os.path.exists(audio_file) else []:
    words = line.split()
    if len(words) >= 3 and words[1] == 'first-sound':
        firsts.append(float(words[2]))
    elif len(words) >= 2 and words[1] == 'open':
        opens += 1
if firsts:
    print('first note after a silence: %s ms (device opened %d times)' % (', '.join('%.1f' % f for f in firsts), opens))
else:
    print('first note after a silence: none logged')
EOF
