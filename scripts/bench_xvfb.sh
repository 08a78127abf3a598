# Sourced by the launcher's benchmarks: starts a private Xvfb of 1280 x 800 whose
# display number it learns through -displayfd, points DISPLAY at it and clears
# the variables that would change the launcher's layout. Needs $work (a folder
# of the caller's); sets $xvfb_pid, which the caller's clean-up ends.
start_private_xvfb() {
  exec 3> "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
  export DISPLAY=:$(head -n 1 "$work/displayfd")
  unset QUILLON_LAUNCHER_UI SteamDeck SteamTenfoot GAMESCOPE_WAYLAND_DISPLAY
}
