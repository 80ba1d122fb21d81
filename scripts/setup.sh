# Shared by scripts/run and scripts/test: installs whatever Debian packages are missing.
# Sourced, not run.

TOLVAKOR_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config
    juce-modules-source libjack-jackd2-dev libasound2-dev libfreetype-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgtest-dev libbenchmark-dev
    fonts-jetbrains-mono libfontconfig-dev fonts-noto-cjk fonts-symbola
    xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick jackd2 python3
)

tolvakor_install_packages() {
    local missing=()
    local package
    for package in "${TOLVAKOR_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# Starts Xvfb on display :$1 and waits for it; its process id is left in TOLVAKOR_XVFB_PID.
# JUCE 7 asks for a few window-manager atoms that a bare server has not created yet, so they
# are made first.
tolvakor_launch_xvfb() {
    Xvfb ":$1" -noreset -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
    TOLVAKOR_XVFB_PID=$!
    export DISPLAY=":$1"
    local i
    for i in $(seq 1 100); do
        if xdpyinfo >/dev/null 2>&1; then
            break
        fi
        sleep 0.1
    done
    local atom
    for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_STATE WM_TAKE_FOCUS _NET_WM_NAME _NET_WM_PID \
        _NET_WM_STATE _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_PING \
        _NET_WM_ICON _NET_SUPPORTED _NET_ACTIVE_WINDOW _NET_FRAME_EXTENTS _NET_WORKAREA \
        _MOTIF_WM_HINTS _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_USER_TIME; do
        xprop -root -f "$atom" 8s -set "$atom" x >/dev/null 2>&1 || true
    done
}

# Starts a private X server for the tests when there is no display.
tolvakor_start_xvfb() {
    if [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    local number
    for number in $(seq 90 120); do
        if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
            break
        fi
    done
    tolvakor_launch_xvfb "$number"
    trap 'kill "$TOLVAKOR_XVFB_PID" 2>/dev/null || true' EXIT
}
