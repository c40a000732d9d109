#!/usr/bin/env bash
# The player's copy of the data tree: made whole on the first start; on a
# later one a shipped file that changed replaces the copy's, while the
# careers, the settings file and the screenshots the player made stay as
# they are, and what the game writes is never copied out of the source. A
# disk that fills during the copy is named, and the next start completes
# the copy and repairs what an older, cut copy left, keeping what the
# player changed.
set -euo pipefail
copy=$1/tools/player_copy.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "player_copy: $*" >&2; exit 1; }

data=$work/data
mkdir -p "$data/zqk/resource/scripts/missions" "$data/zqk/resource/art/screens"
echo "GAMMA 1.0" > "$data/Kelvandrist.ini"
echo "mission one" > "$data/zqk/resource/scripts/missions/mission01.scr"
echo "a developer's career" > "$data/zqk/slot0.sav"
echo "cache" > "$data/zqk/resource/scripts/missions/x.smg"

player=$work/player
bash "$copy" "$data" "$player"
[ "$(cat "$player/zqk/resource/scripts/missions/mission01.scr")" = "mission one" ] || fail "first copy lacks a mission"
[ "$(cat "$player/Kelvandrist.ini")" = "GAMMA 1.0" ] || fail "first copy lacks the settings"
[ ! -e "$player/zqk/slot0.sav" ] || fail "a career of the source tree was copied"
[ ! -e "$player/zqk/resource/scripts/missions/x.smg" ] || fail "a shape cache was copied"

# An hour later the player plays: a career, changed settings, a screenshot.
find "$player" -exec touch -d '-1 hour' {} +
echo "the player's career" > "$player/zqk/slot0.sav"
echo "GAMMA 1.4" > "$player/Kelvandrist.ini"
echo "shot" > "$player/zqk/resource/art/screens/t0001.pcx"
# The game is updated: the mission and the shipped settings change.
echo "mission one, mended" > "$data/zqk/resource/scripts/missions/mission01.scr"
echo "GAMMA 1.1" > "$data/Kelvandrist.ini"
bash "$copy" "$data" "$player"
[ "$(cat "$player/zqk/resource/scripts/missions/mission01.scr")" = "mission one, mended" ] || fail "the mended mission was not brought up"
[ "$(cat "$player/zqk/slot0.sav")" = "the player's career" ] || fail "the career was written over"
[ "$(cat "$player/Kelvandrist.ini")" = "GAMMA 1.4" ] || fail "the player's settings were written over"
[ -e "$player/zqk/resource/art/screens/t0001.pcx" ] || fail "a screenshot was lost"

# Where play.sh keeps the copy: below XDG_DATA_HOME when that is absolute,
# else (unset, empty or relative) below ~/.local/share.
folder=$1/tools/player_folder.sh
[ "$(HOME=/home/p XDG_DATA_HOME=/data/x bash "$folder")" = /data/x/kelvandrist ] || fail "an absolute XDG_DATA_HOME is not used"
[ "$(HOME=/home/p XDG_DATA_HOME= bash "$folder")" = /home/p/.local/share/kelvandrist ] || fail "an empty XDG_DATA_HOME is not ignored"
[ "$(HOME=/home/p XDG_DATA_HOME=share bash "$folder")" = /home/p/.local/share/kelvandrist ] || fail "a relative XDG_DATA_HOME is not ignored"
[ "$(cd "$work" && env -u XDG_DATA_HOME HOME=/home/p bash "$folder")" = /home/p/.local/share/kelvandrist ] || fail "no XDG_DATA_HOME is not the default"
grep -q 'tools/player_folder.sh' "$1/play.sh" || fail "play.sh does not keep its copy where tools/player_folder.sh says"

# The disk fills during the first copy: the copy stops, names the file it
# could not copy and why, with a non-zero exit, and leaves no cut file under
# a file's own name. On a small tmpfs where a private mount may be made,
# else with a cp that cuts its twentieth file as a full disk would.
big=$work/big
mkdir -p "$big/zqk/resource/fonts"
for i in $(seq 1 40); do
  { yes "glyphs of font $i" || true; } | head -c 8192 > "$big/zqk/resource/fonts/f$i.fon"
done
echo "GAMMA 1.0" > "$big/Kelvandrist.ini"
spoilt=$work/spoilt
if unshare -rm true 2>/dev/null; then
  mkdir "$work/disk"
  unshare -rm bash -c 'mount -t tmpfs -o size=128k tmpfs "$1" || exit 9
    status=0; bash "$2" "$3" "$1/player" 2> "$4/first.err" || status=$?
    echo $status > "$4/first.status"; cp -a "$1/player" "$5"' \
    _ "$work/disk" "$copy" "$big" "$work" "$spoilt"
else
  mkdir "$work/bin"
  cat > "$work/bin/cp" <<'CP'
#!/usr/bin/env bash
# cp -p --parents -t DIR -- FILE...: the twentieth file cut, none after it.
args=("$@")
for i in "${!args[@]}"; do
  [ "${args[i]}" = -t ] && dir=${args[i + 1]}
  [ "${args[i]}" = -- ] && files=("${args[@]:i+1}") && break
done
n=0
for file in "${files[@]}"; do
  n=$((n + 1))
  if [ $n -lt 20 ]; then
    /bin/cp -p --parents -t "$dir" -- "$file"
  elif [ $n -eq 20 ]; then
    mkdir -p "$dir/${file%/*}"
    head -c 1000 "$file" > "$dir/$file"
    echo "cp: error writing '$dir/$file': No space left on device" >&2
  else
    echo "cp: cannot create regular file '$dir/$file': No space left on device" >&2
  fi
done
[ $n -lt 20 ]
CP
  chmod +x "$work/bin/cp"
  status=0
  PATH=$work/bin:$PATH bash "$copy" "$big" "$spoilt" 2> "$work/first.err" || status=$?
  echo $status > "$work/first.status"
fi
[ "$(cat "$work/first.status")" -ne 0 ] || fail "a copy onto a full disk exits 0"
grep -q "cannot copy zqk/resource/fonts/f[0-9]*\.fon into .*: No space left on device" "$work/first.err" ||
  fail "a copy onto a full disk does not name the file and why: $(cat "$work/first.err")"
[ -z "$(find "$spoilt" -name '*.player_copy-part')" ] || fail "a full disk left a partial file"
copied_files=0
while IFS= read -r -d '' file; do
  copied_files=$((copied_files + 1))
  cmp -s "$file" "$big/${file#"$spoilt"/}" || fail "a full disk left ${file#"$spoilt"/} cut under its own name"
done < <(find "$spoilt/zqk" -type f -print0)
[ "$copied_files" -lt 40 ] || fail "the disk never filled"

# The next start, on free space, completes the copy.
bash "$copy" "$big" "$spoilt" || fail "the copy on free space fails"
diff -r -x .player_copy.list "$big" "$spoilt" > /dev/null || fail "the copy on free space is not whole"

# A file the player changed after the copy is kept; a shipped file that
# changed is brought up; one that is missing, cut or emptied is repaired.
echo "the player's font" > "$spoilt/zqk/resource/fonts/f3.fon"
echo "glyphs of font 4, mended" > "$big/zqk/resource/fonts/f4.fon"
rm "$spoilt/zqk/resource/fonts/f5.fon"
bash "$copy" "$big" "$spoilt" || fail "a later copy fails"
[ "$(cat "$spoilt/zqk/resource/fonts/f3.fon")" = "the player's font" ] || fail "the player's changed file was written over"
cmp -s "$big/zqk/resource/fonts/f4.fon" "$spoilt/zqk/resource/fonts/f4.fon" || fail "a shipped change was not brought up"
cmp -s "$big/zqk/resource/fonts/f5.fon" "$spoilt/zqk/resource/fonts/f5.fon" || fail "a missing file was not repaired"

# A copy cut by a full disk before the copy kept a record (an older
# version's: files cut in place, and newer than the shipped ones) has each
# cut file repaired.
old=$work/old
cp -a "$big" "$old"
truncate -s 100 "$old/zqk/resource/fonts/f7.fon"
truncate -s 0 "$old/zqk/resource/fonts/f8.fon"
touch "$old/zqk/resource/fonts/f7.fon" "$old/zqk/resource/fonts/f8.fon"
bash "$copy" "$big" "$old" || fail "the copy over an old cut copy fails"
diff -r -x .player_copy.list "$big" "$old" > /dev/null || fail "an old cut copy was not repaired"
