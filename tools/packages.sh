# Installs the Debian packages the build and the tests need, when any is missing (apt-get; sudo when not root).
quorvane_packages=(
    cmake ninja-build g++ pkg-config clang-format git
    juce-modules-source libresample1-dev
    libgtest-dev libbenchmark-dev libfftw3-dev libzita-convolver-dev calf-plugins
    libjack-jackd2-dev jackd2
    lilv-utils xvfb xauth x11-utils fonts-dejavu-core imagemagick
    clang libclang-rt-14-dev
)

# Installs those of the given Debian packages that are missing (apt-get; sudo when not root).
install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_packages() {
    install_missing "${quorvane_packages[@]}"
}
