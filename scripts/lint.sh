#!/usr/bin/env bash
# The source checks of `make format`, `make check-format` and `make lint`:
#   scripts/lint.sh format                     formats every tracked C++ source in place
#   scripts/lint.sh check-format               fails if any of them is not formatted
#   scripts/lint.sh static BUILD WINDOWS_BUILD [WEB_BUILD]
#                                              cppcheck over src/, then clang-tidy (.clang-tidy)
#                                              over src/ from the builds' compile commands
# Every check fails on its first finding's run: what is clean stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}

# Written by scripts/make-icons.sh, not by hand: formatting them is the generator's business.
GENERATED=(src/platform/qt/QtIconPixels.h)

# The tracked files matching the patterns, less the generated ones.
tracked() {
    git ls-files -- "$@" | { grep -vxF -f <(printf '%s\n' "${GENERATED[@]}") || [ $? -eq 1 ]; }
}

# clang-tidy over the files on stdin with BUILD's compile commands (extra arguments after it),
# JOBS at a time; fails if any file has a finding.
tidy() {
    local build=$1
    shift
    [ -f "$build/compile_commands.json" ] || {
        echo "lint.sh: no $build/compile_commands.json (configure that build first)" >&2
        return 1
    }
    xargs -r -P "$JOBS" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' "$@" \
        2> >(grep -v ' warnings\? generated\.$' >&2)
}

case "${1:-}" in
format)
    tracked '*.cpp' '*.h' | xargs -r clang-format -i
    ;;
check-format)
    tracked '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror
    echo "Formatting: clean"
    ;;
static)
    [ $# -eq 3 ] || [ $# -eq 4 ] || {
        echo "usage: scripts/lint.sh static BUILD WINDOWS_BUILD [WEB_BUILD]" >&2
        exit 2
    }
    build=$2
    windows=$3
    web=${4:-build-web}
    # Each check runs even when the one before found something, so one run lists every finding.
    failed=()
    # useStlAlgorithm is off: it would turn a loop that adds rectangles to a region into an
    # std::accumulate, which says the same less plainly.
    tracked 'src/*.cpp' | xargs -r cppcheck --enable=warning,style,performance --std=c++20 \
        --inline-suppr --quiet --error-exitcode=1 --suppress=missingIncludeSystem \
        --suppress=useStlAlgorithm -I src || failed+=(cppcheck)

    tracked 'src/*.cpp' ':!src/platform/win32/' ':!src/platform/web/' | tidy "$build" ||
        failed+=("clang-tidy (Linux)")
    # The browser backend with the Emscripten build's commands, for Emscripten's target and
    # system headers; the layer's headers are the Linux run's to check.
    tracked 'src/platform/web/*.cpp' | tidy "$web" \
        --extra-arg-before=--target=wasm32-unknown-emscripten \
        --extra-arg=--sysroot=/usr/share/emscripten/cache/sysroot --extra-arg=-D__EMSCRIPTEN__ \
        --header-filter='src/platform/web/.*' || failed+=("clang-tidy (web)")
    # The Windows backend with the cross build's commands. clang looks for MinGW's C++ library
    # under a GCC version folder, and Debian's posix-thread compiler keeps it in one that
    # clang does not take for a version (12-posix); so the compiler's own folders are given.
    cxx=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p' "$windows/compile_commands.json" | head -n 1)
    target=$("$cxx" -dumpmachine)
    args=(--extra-arg-before="--target=$target" --extra-arg=-nostdinc++)
    while read -r dir; do
        args+=(--extra-arg="-isystem$dir")
    done < <("$cxx" -x c++ -E -v /dev/null 2>&1 >/dev/null |
        sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/s/^ //p' |
        grep '/c++')
    tracked 'src/platform/win32/*.cpp' | tidy "$windows" "${args[@]}" ||
        failed+=("clang-tidy (Windows)")

    if [ ${#failed[@]} -ne 0 ]; then
        printf "lint.sh: findings from %s\n" "${failed[@]}" >&2
        exit 1
    fi
    echo "cppcheck and clang-tidy: clean"
    ;;
*)
    echo "usage: scripts/lint.sh format | check-format | static BUILD WINDOWS_BUILD [WEB_BUILD]" >&2
    exit 2
    ;;
esac
