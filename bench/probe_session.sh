# Shared by the probes of the real program (pixel_probe*.sh, thread_cpu.sh):
# sourced with $root, $blocks and $probe_name set. Checks the builds, makes a
# fresh home and XDG folders, starts Xvfb (ZD_PROBE_DISPLAY=N: on display :N,
# else on the first one free) and openbox, writes the generated drawing to
# $doc, and registers every process it starts in $pids for the exit trap.
# ZD_PROBE_AUTOSAVE=SECONDS: the program autosaves that long after a change
# instead of its 30 s (its defaults in the fresh home), so that the save of a
# large drawing, a few hundred milliseconds of the main thread, can be kept
# off the keys a probe times (0: no autosave).
# ZD_PROBE_DOC=FILE: a copy of that drawing (saved by the program, say with its
# window scrolled) is opened instead of the generated one.
app=${ZD_APP:-$root/build/app/ZorvDravel}
writer=${ZD_WRITER:-$root/build/bench/write_bench_document}
for f in "$app" "$writer"; do
  [ -x "$f" ] || { echo "$probe_name: $f is not built" >&2; exit 2; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch"/{home,config,data,cache,state,runtime}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime"
if [ -n "${ZD_PROBE_AUTOSAVE:-}" ]; then
  mkdir -p "$XDG_CONFIG_HOME/zorvdravel"
  cat >"$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>AutosavingDelay</key><real>$ZD_PROBE_AUTOSAVE</real></dict></plist>
PLIST
fi

if [ -n "${ZD_PROBE_DISPLAY:-}" ]; then
  Xvfb ":$ZD_PROBE_DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$ZD_PROBE_DISPLAY"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
else
  exec 3>"$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$scratch/displayfd" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -1 "$scratch/displayfd")"
fi
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

doc="$scratch/Large.dravel"
if [ -n "${ZD_PROBE_DOC:-}" ]; then
  # A drawing of the generator's saved otherwise (its window scrolled or
  # zoomed), copied: the probe never writes over it.
  cp "$ZD_PROBE_DOC" "$doc"
  echo "drawing: $ZD_PROBE_DOC, $(du -h "$doc" | cut -f1)"
else
  "$writer" "$doc" "$blocks"
  echo "drawing: $((blocks * 10000)) graphics, $(du -h "$doc" | cut -f1)"
fi

# The pixel probe, and the rectangle it watches: the canvas fills the middle
# of the window the program opens on a fresh home, and a rectangle there holds
# graphics from the first paint on.
probe="/usr/bin/python3 $root/bench/pixel_probe.py"
rect=760,420,400,240

# Launches the program on the drawing, prints what the launch measured, keeps
# its pid in $pid (and $pids) and brings its window forward.
launch_probed() {
  local out
  out=$($probe launch --rect "$rect" -- "$app" "$doc")
  echo "$out" | grep -v '^pid '
  pid=$(echo "$out" | sed -n 's/^pid //p')
  pids+=("$pid")
  win=$(xdotool search --sync --onlyvisible --name 'Large' | head -1)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 1
}

# Launches the program on $doc untimed, keeps its pid in $pid (and $pids),
# brings forward its window of that name (Large unless told) and leaves it
# 8 s for its first paint and what follows it.
launch_untimed() {
  "$app" "$doc" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  win=$(xdotool search --sync --onlyvisible --name "${1:-Large}" | head -1)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 8
}
