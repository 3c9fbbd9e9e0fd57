# Debian packages that building and testing need; sourced by ./test and ./demo.
# kx_install_deps installs the missing ones (as root, with apt-get).
KX_PACKAGES=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev libtomlplusplus-dev libsqlite3-dev faketime libclang-rt-14-dev)

kx_install_deps() {
  local missing=()
  local p
  for p in "${KX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    return 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
