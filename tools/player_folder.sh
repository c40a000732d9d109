#!/usr/bin/env bash
# Prints the folder of the player's copy of the data tree that play.sh runs
# the game in: $XDG_DATA_HOME/kelvandrist, or ~/.local/share/kelvandrist
# when XDG_DATA_HOME is unset, empty or relative (the base-directory rules
# ignore a relative value: it would put the copy wherever the game started,
# inside the source checkout).
set -euo pipefail
usage="usage: player_folder.sh"
case "${1:-}" in -h|--help) echo "$usage"; exit 0 ;; esac
if [ $# -ne 0 ]; then echo "$usage" >&2; exit 2; fi
data_home=${XDG_DATA_HOME:-}
case "$data_home" in
  /*) ;;
  *) data_home=$HOME/.local/share ;;
esac
echo "$data_home/kelvandrist"
