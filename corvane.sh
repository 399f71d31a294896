#!/usr/bin/env bash
# Set-up, build, start and test on Debian.
#   bash corvane.sh start   build the calculator alone and start it
#   bash corvane.sh test    build everything and run every test (as root, also as
#                           nobody), then the two below
#   bash corvane.sh sanitize the core's tests and 100,000 random keys under ASan and UBSan
#   bash corvane.sh clang   build the core with clang
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-multimedia-dev qt6-speech-dev qt6-speech-flite-plugin
          qt6-declarative-dev libxkbcommon-dev libgl1-mesa-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          fonts-dejavu-core fonts-symbola xvfb xauth xdotool x11-utils openbox pulseaudio python3 clang)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# build [--target T]: everything, or only the target given.
build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(nproc)" "$@"
}

# The core under AddressSanitizer and UndefinedBehaviorSanitizer: its tests,
# then 100,000 random keys through the key driver. Any report fails.
sanitized() {
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON \
          -DCORVANE_GUI=OFF -DCORVANE_BENCH=OFF >/dev/null
    cmake --build build-sanitize -j "$(nproc)"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp
    (cd build-sanitize && ctest --output-on-failure -j "$(nproc)")
    build-sanitize/tests/randkeys 100000 | build-sanitize/tests/keyrun > build-sanitize/randkeys.out
    if grep -nE "=-?(inf|nan)|^error: failure" build-sanitize/randkeys.out | head -5 | grep .; then
        echo "random keys: a non-finite number or a failure (above)"; exit 1
    fi
    echo "random keys: $(wc -l < build-sanitize/randkeys.out) lines, no report"
}

# The core and Qt tests once more as a user who is not root (nobody), where
# root runs them: what only root can do is then reported as skipped.
as_another_user() {
    [ "$(id -u)" -eq 0 ] || return 0
    local home
    home=$(mktemp -d)
    chown 65534:65534 "$home"
    local run=(setpriv --reuid=65534 --regid=65534 --clear-groups
               env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR= XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
               QT_QPA_PLATFORM=offscreen)
    if ! "${run[@]}" test -x "$PWD/build/bin/core_tests" -a -x "$PWD/build/tests/gui_tests"; then
        echo "as another user: skipped, the build folder is out of reach of uid 65534"
        rm -rf "$home"
        return 0
    fi
    local t
    for t in build/bin/core_tests build/tests/gui_tests; do
        echo "as another user: $t"
        (cd "$home" && "${run[@]}" "$OLDPWD/$t" --gtest_brief=1) || { rm -rf "$home"; exit 1; }
    done
    rm -rf "$home"
}

# The core compiles with clang as well.
clang_core() {
    command -v clang++ >/dev/null || { echo "clang++ is absent: core not checked with clang"; return; }
    CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_GUI=OFF \
          -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
    cmake --build build-clang -j "$(nproc)"
}

case "${1:-}" in
    start)
        install_missing
        build --target program  # the tests and benchmarks wait for `test`
        exec build/bin/corvane
        ;;
    test)
        install_missing
        build
        (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
        as_another_user
        clang_core
        sanitized
        ;;
    sanitize)
        install_missing
        sanitized
        ;;
    clang)
        install_missing
        clang_core
        ;;
    *)
        echo "usage: bash corvane.sh start|test|sanitize|clang" >&2
        exit 2
        ;;
esac
