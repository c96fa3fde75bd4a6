# Installs the Debian packages the project needs, only those that are missing.
# Sourced by ./run and ./test.
TOTO_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nettle-dev libicu-dev nlohmann-json3-dev
  libsqlite3-dev ccache
  qt6-base-dev qt6-translations-l10n
  poppler-utils fonts-liberation2
)

toto_install_missing() {
  local missing=()
  local p
  for p in "${TOTO_PACKAGES[@]}" "$@"; do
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
