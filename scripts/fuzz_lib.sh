# Shared by scripts/fuzz.sh and scripts/fuzz_check.sh (sourced, run from the
# repository root). A reader R has its target fuzz/R_fuzz.cpp, its seeds in
# fuzz/corpus/R/ and its kept crashers as tests/<library>/crashers/R-<what>.bin.

fuzz_build_dir="build-fuzz"

# Installs what is missing, then builds every target with clang++.
fuzz_build() {
  KINETOR_TARGET=fuzz_targets bash scripts/setup.sh "$fuzz_build_dir" \
    -DCMAKE_CXX_COMPILER=clang++ -DKINETOR_FUZZ=ON -DKINETOR_TESTS=OFF
}

# Every reader with a target, one a line.
fuzz_readers() {
  local src
  for src in fuzz/*_fuzz.cpp; do
    [ -e "$src" ] || continue
    src="${src##*/}"
    echo "${src%_fuzz.cpp}"
  done
}

fuzz_binary() { echo "$fuzz_build_dir/fuzz/$1_fuzz"; }

# The TMPDIR the targets run with, in fuzz_tmp: a fresh private folder on a
# memory file system ($TMPDIR when it is one, else /dev/shm), since on a disk
# every fsync of a target's saves waits for the disk and a target gets a
# fraction of a core; $TMPDIR (or /tmp) when there is none. fuzz_tmp_made
# is the folder to remove at the end ("" when none was made) and
# fuzz_tmp_note says where the scratch went.
fuzz_scratch() {
  local base made kind
  fuzz_tmp="${TMPDIR:-/tmp}" fuzz_tmp_made=""
  for base in "${TMPDIR:-/tmp}" /dev/shm; do
    [ -d "$base" ] && [ -w "$base" ] || continue
    kind="$(stat -f -c %T "$base" 2>/dev/null || true)"
    [ "$kind" = tmpfs ] || [ "$kind" = ramfs ] || continue
    made="$(mktemp -d "$base/kinetor-fuzz-$(id -u)-XXXXXX" 2>/dev/null)" || continue
    fuzz_tmp="$made" fuzz_tmp_made="$made"
    fuzz_tmp_note="target scratch on a memory file system ($kind): $made"
    return 0
  done
  fuzz_tmp_note="target scratch on disk in $fuzz_tmp: no writable memory file system"
}

# Seed files and kept crashers of one reader, NUL-separated.
fuzz_inputs() {
  local r="$1"
  [ -d "fuzz/corpus/$r" ] && find "$PWD/fuzz/corpus/$r" -type f -print0
  find "$PWD/tests" -path "$PWD/tests/*/crashers/$r-*" -type f -print0
}

# Every corpus folder and every crasher belongs to a reader with a target.
fuzz_check_names() {
  local bad=0 d f r
  for d in fuzz/corpus/*/; do
    [ -d "$d" ] || continue
    r="$(basename "$d")"
    [ -e "fuzz/${r}_fuzz.cpp" ] || { echo "fuzz: $d has no target fuzz/${r}_fuzz.cpp" >&2; bad=1; }
  done
  while IFS= read -r -d '' f; do
    r="$(basename "$f")"; r="${r%%-*}"
    [ -e "fuzz/${r}_fuzz.cpp" ] || { echo "fuzz: $f names no target (want fuzz/${r}_fuzz.cpp)" >&2; bad=1; }
  done < <(find tests -path 'tests/*/crashers/*' -type f -print0)
  return "$bad"
}

# libFuzzer settings shared by every run: a unit slower than 10 s is a hang,
# more than 2 GB of memory an unbounded allocation.
fuzz_flags=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# Extra flags of one reader: its dictionary when it has one.
fuzz_reader_flags() {
  [ -f "fuzz/$1.dict" ] && echo "-dict=$PWD/fuzz/$1.dict"
  return 0
}
