#!/usr/bin/env bash
# Makes or brings up to date the player's copy of a data tree:
#   tools/player_copy.sh DATA PLAYER
# Files are copied first into a staging folder in PLAYER, and each one
# copied whole is then renamed into its place, so that a copy cut short (a
# full disk, a kill) never leaves a cut file under a file's own name. A
# copy that fails stops with a line naming a file it could not copy and
# why, and a non-zero exit.
#
# What the game writes (careers, the state file, the settings file,
# screenshots, the log page, smoothing caches, debug.txt) is the player's:
# it is left out of the copy, whatever DATA holds of it, and never written
# over; the settings file is copied only when the player has none.
#
# Each other file whose size or content differs from DATA's is copied
# again (a file the first copy left out or cut, a shipped file that
# changed), unless the player changed it after it was copied. The record
# of what was copied, PLAYER/.player_copy.list (a line "size sha1 path" per
# file, written whole or not at all), tells which: a file that differs from
# its record was changed after the copy. A copy with no record (made by an
# older version of this tool, or cut before its record was written) has
# every differing file repaired.
set -euo pipefail
usage="usage: player_copy.sh DATA PLAYER"
case "${1:-}" in -h|--help) echo "$usage"; exit 0 ;; esac
if [ $# -ne 2 ]; then echo "$usage" >&2; exit 2; fi
data=$1
player=$2
if [ ! -d "$data" ]; then echo "player_copy: $data is not a folder" >&2; exit 1; fi
record=.player_copy.list
stage=.player_copy-part # the staging folder, and the record's temporary

# True for a path (below the tree) that the game writes, or this tool.
players_own() {
  case $1 in
    Kelvandrist.ini | debug.txt | *.smg | zqk/state.inf | zqk/slot*.sav | \
      zqk/resource/text/docs/test.htm | zqk/resource/art/screens/t*.pcx | \
      "$record" | "$record$stage" | "$stage"/*)
      return 0 ;;
  esac
  return 1
}

# Fills the array named $2 with "size sha1" by path for the paths that
# follow, below folder $1.
describe() {
  local folder=$1 path size sum
  local -n into=$2
  shift 2
  [ $# -gt 0 ] || return 0
  local -A sizes=()
  while IFS=' ' read -r -d '' size path; do
    sizes[$path]=$size
  done < <(cd "$folder" && printf '%s\0' "$@" | xargs -0 stat --printf '%s %n\0' --)
  while IFS= read -r -d '' path; do
    sum=${path%% *}
    path=${path#*  }
    into[$path]="${sizes[$path]} $sum"
  done < <(cd "$folder" && printf '%s\0' "$@" | xargs -0 sha1sum -z --)
}

# The last words of a tool's first error line: why it failed.
why() {
  local line=${1%%$'\n'*}
  echo "${line##*: }"
}

mkdir -p "$player"
# Whole paths: the copy works from inside each folder in turn.
data=$(cd "$data" && pwd)
player=$(cd "$player" && pwd)
# What a copy that was killed left.
rm -rf -- "${player:?}/$stage" "$player/$record$stage"

# The shipped folders (the game writes into some that ship empty).
if ! error=$(cd "$data" && find . -type d -print0 | (cd "$player" && xargs -0 mkdir -p --) 2>&1); then
  echo "player_copy: cannot make the folders of $player: $(why "$error")" >&2
  exit 1
fi

# The shipped files, the player's copies of them and the record.
declare -A shipped=() have=() copied=() staged=()
paths=()
while IFS= read -r -d '' path; do
  path=${path#./}
  players_own "$path" || paths+=("$path")
done < <(cd "$data" && find . -type f -print0)
describe "$data" shipped "${paths[@]}"
present=()
for path in "${paths[@]}"; do
  if [ -f "$player/$path" ] && [ ! -L "$player/$path" ]; then present+=("$path"); fi
done
describe "$player" have "${present[@]}"
if [ -f "$player/$record" ]; then
  while IFS=' ' read -r size sum path; do
    copied[$path]="$size $sum"
  done < "$player/$record"
fi

# What to copy: missing, cut or out of date, and not changed by the player.
todo=()
for path in "${paths[@]}"; do
  now=${have[$path]:-}
  was=${copied[$path]:-}
  if [ "$now" = "${shipped[$path]}" ]; then
    copied[$path]=$now
  elif [ -z "$now" ] || [ -z "$was" ] || [ "$now" = "$was" ]; then
    todo+=("$path")
  fi # else the player changed it after it was copied: it and its record stay
done
if [ ! -e "$player/Kelvandrist.ini" ] && [ -e "$data/Kelvandrist.ini" ]; then
  describe "$data" shipped Kelvandrist.ini # not recorded: the player's once there
  todo+=(Kelvandrist.ini)
fi

# Writes the record of what the copy holds as it came from DATA: written
# whole to a temporary and renamed, so a full disk leaves the last record.
save_record() {
  local path
  {
    for path in "${!copied[@]}"; do echo "${copied[$path]} $path"; done
  } > "$player/$record$stage" || return 1
  sync -f "$player" 2>/dev/null || true
  mv -f -- "$player/$record$stage" "$player/$record"
}

# The copy: into the staging folder, then each file staged whole renamed
# into its place, a folder at a time.
copy_error=
if [ ${#todo[@]} -gt 0 ]; then
  copy_error=$(mkdir -p "$player/$stage" 2>&1 && cd "$data" && printf '%s\0' "${todo[@]}" |
    xargs -0 cp -p --parents -t "$player/$stage" -- 2>&1 >/dev/null) || true
  if [ -d "$player/$stage" ]; then
    whole=()
    for path in "${todo[@]}"; do
      [ -f "$player/$stage/$path" ] && whole+=("$path")
    done
    describe "$player/$stage" staged "${whole[@]}"
  fi
  declare -A by_folder=()
  for path in "${todo[@]}"; do
    [ "${staged[$path]:-}" = "${shipped[$path]}" ] || continue
    folder=.
    case $path in */*) folder=${path%/*} ;; esac
    by_folder[$folder]+="$path"$'\n'
  done
  for folder in "${!by_folder[@]}"; do
    if ! error=$(printf '%s' "${by_folder[$folder]}" | (cd "$player/$stage" &&
      xargs -d '\n' mv -f -t "../$folder" --) 2>&1); then
      copy_error=${copy_error:-$error}
    fi
  done
  rm -rf -- "${player:?}/$stage"
fi
missing=()
for path in "${todo[@]}"; do
  if [ "${staged[$path]:-}" = "${shipped[$path]}" ] && [ -f "$player/$path" ]; then
    [ "$path" = Kelvandrist.ini ] || copied[$path]=${shipped[$path]}
  else
    missing+=("$path")
  fi
done

# Records of files DATA no longer ships are dropped.
for path in "${!copied[@]}"; do
  [ -n "${shipped[$path]:-}" ] || unset "copied[$path]"
done
record_error=
record_error=$(save_record 2>&1) || rm -f -- "$player/$record$stage"
if [ ${#missing[@]} -gt 0 ]; then
  echo "player_copy: cannot copy ${missing[0]} into $player: $(why "${copy_error:-not copied}")" >&2
  echo "player_copy: ${#missing[@]} files are not copied: the player's copy is not whole;" \
    "make room and start again to complete it" >&2
  exit 1
fi
if [ -n "$record_error" ]; then
  echo "player_copy: cannot write $player/$record: $(why "$record_error")" >&2
  exit 1
fi
