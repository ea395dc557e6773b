#!/usr/bin/env bash
# Runs one fuzz target for SECONDS seconds: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
#   TARGET: dxf (drawing files, ASCII and binary, read, drawn, written, read
#           again), ini (the settings file), script (drafthost scripts on the
#           example plan with vq_snipta loaded), sat (the modeler data of
#           regions, text and binary).
# Builds the target with clang into $FUZZ_BUILD_DIR (default build-fuzz) unless
# FUZZ_NO_BUILD=1. Inputs found go to $FUZZ_WORK_DIR/TARGET/corpus (default
# build-fuzz/work), where a later run picks them up; the seeds are read from
# tests/fuzz/seeds and, for drawings, from the shared drawing corpus, copied
# to a scratch folder so that nothing of it is kept. A failing input is saved
# under $FUZZ_WORK_DIR/TARGET/ and the script exits non-zero.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options]" >&2
  exit 2
fi
target="$1" seconds="$2"
shift 2
# Relative folders are taken from where the script is called, made absolute
# because the target runs in its work folder.
build="$(realpath -m "${FUZZ_BUILD_DIR:-$root/build-fuzz}")"
work="$(realpath -m "${FUZZ_WORK_DIR:-$build/work}")/$target"
# The shared drawings sit beside the checkout (or two levels up from a worktree).
corpus_dir="${VQ_CORPUS_DIR:-$root/../shared/dxf-corpus}"
[ -d "$corpus_dir" ] || corpus_dir="$root/../../shared/dxf-corpus"
binary="$build/bin/fuzz_$target"

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  fi
  # A tree configured for fuzzing keeps its own settings.
  if ! grep -q '^VQ_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVQ_FUZZ=ON -DVQ_TESTS=OFF "${launcher[@]}" >/dev/null
  fi
  cmake --build "$build" -j "$(nproc)" --target "fuzz_$target" >/dev/null
fi
[ -x "$binary" ] || { echo "fuzz: no target $binary" >&2; exit 2; }

# The font and drawing libraries keep process-wide caches until exit.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$work/corpus"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vq_fuzz_seeds_XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
seeds=("$scratch")
[ -d "$root/tests/fuzz/seeds/$target" ] && seeds+=("$root/tests/fuzz/seeds/$target")
options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$work/")
[ -f "$root/tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")

case "$target" in
  dxf)
    # Drawings up to 256 KiB: larger ones add little but slow every run.
    max_len=262144
    options+=(-max_len=$max_len)
    cp "$root/examples/floorplan.dxf" "$scratch/"
    if [ -d "$corpus_dir" ]; then
      n=0
      while IFS= read -r -d '' f; do
        n=$((n + 1))
        cp "$f" "$scratch/$n-$(basename "$f")"
      done < <(find "$corpus_dir" -type f \( -iname '*.dxf' -o -iname '*.dxfb' \) -size -$((max_len / 1024 + 1))k -print0)
    fi
    ;;
  script) options+=(-max_len=4096) ;;
  sat)
    # The modeler data of the regions, solids and bodies of the shared drawings.
    if [ -d "$corpus_dir" ]; then
      find "$corpus_dir" -type f \( -iname '*.dxf' -o -iname '*.dxfb' \) -print0 |
        xargs -0 "$build/bin/fuzz_sat_seeds" "$scratch" >/dev/null
    fi
    ;;
  *) ;;
esac

cd "$work"
"$binary" "${options[@]}" "$@" "$work/corpus" "${seeds[@]}"
