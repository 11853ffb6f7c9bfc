#!/usr/bin/env bash
# The examples in examples/: every generated file is what
# scripts/make_examples.py and the editor (example_project) make from the
# hand-written ones, and the real program builds game.was there, in a
# scratch copy without a display, into a WAD and a sprite WAD that the
# independent reader takes, with the log lines the build should write.
# Usage: examples_check.sh PROGRAM EXAMPLE_PROJECT SOURCE_DIR
set -euo pipefail
program="$1" example_project="$2" source="$3"
examples="$source/examples"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kinetor-examples-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
written=(objects.h sounds.txt effects.txt game.was)

# Made again from the hand-written files, byte for byte the committed ones.
mkdir "$scratch/made"
for f in "${written[@]}"; do cp "$examples/$f" "$scratch/made/"; done
python3 "$source/scripts/make_examples.py" "$scratch/made" >/dev/null
(cd "$scratch/made" && "$example_project" >/dev/null) || fail "example_project did not save the project"
rm -f "$scratch/made/kinetor.log"
for f in "$scratch/made"/*; do
  name="$(basename "$f")"
  cmp -s "$f" "$examples/$name" || fail "examples/$name is not what scripts/make_examples.sh makes: run it and commit the result"
done
# Every committed file is one of them (builds and runs in examples/ leave
# other files there, which git ignores).
if tracked="$(git -C "$source" ls-files -- examples 2>/dev/null)" && [ -n "$tracked" ]; then
  while IFS= read -r f; do
    name="${f#examples/}"
    [ "$name" = .gitignore ] || [ "$name" = .gitattributes ] || [ -e "$scratch/made/$name" ] ||
      fail "$f is neither hand-written nor made by scripts/make_examples.sh"
  done <<<"$tracked"
fi

# The batch build, as the README gives it, in a copy of the folder.
mkdir "$scratch/build" "$scratch/tmp"
for f in "$scratch/made"/*; do cp "$examples/$(basename "$f")" "$scratch/build/"; done
cd "$scratch/build"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TMPDIR="$scratch/tmp" \
  "$program" game.was >output.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat output.txt; fail "the build of game.was exited $status"; }
for made in game.WAD game.SWD game.TGA stower.log; do [ -s "$made" ] || fail "the build made no $made"; done
[ -z "$(find "$scratch/tmp" -mindepth 2 -print -quit)" ] || fail "the build left files in its private folder"

reader="$source/tests/wad/wad_reader.py"
cat >expect_wad.json <<'JSON'
{"version": 1, "texels": 196608,
 "normal_objects": [{"slot": 0, "mesh_count": 7, "first_mesh": 0, "first_anim": 0}],
 "static_objects": [{"static_index": 0, "mesh": 7, "flags": 2, "collision": [-55, 55, -215, -5, -21, 21]}],
 "anims": [{"first_frame": 0, "last_frame": 7}]}
JSON
cat >expect_swd.json <<'JSON'
{"version": 1, "sprites": [{}, {}, {}, {}, {}, {}],
 "sequences": [{"slot": 1, "count": -6, "first": 0}]}
JSON
for pair in "game.WAD expect_wad.json" "game.SWD expect_swd.json"; do
  set -- $pair
  verdict="$(python3 "$reader" "$1" "$2")" || fail "$1: $verdict"
  [ "$verdict" = OK ] || fail "$1: $verdict"
done

# The log: the figure, the statue, no NULL node, the counts of each block.
log() { tr -d '\r' <stower.log; }
log | head -1 | grep -q '^Normal Object: .*walker\.prk $' || fail "stower.log does not start with the figure: $(log | head -1)"
for want in "Static Object: 0 " "Mesh index  :     8" "Animations  :     1 x (ANIM_STRUCT)" \
            "Normal Objects     :     1 x (OBJECT_INFO)" "Static Objects     :     1 x (STATIC_INFO)"; do
  log | grep -qxF "$want" || fail "stower.log has no line \"$want\""
done
! log | grep -q "NULL Node\|vertices (" || fail "stower.log names a NULL node or a large mesh"
echo "examples: game.was builds game.WAD and game.SWD; every generated file as made"
