#!/usr/bin/env bash
# Installs the Debian packages Tollmark needs to build and test, and nothing
# when they are all there already.
#
#   scripts/install-deps.sh          build + test (both engines)
#   scripts/install-deps.sh --gui    also a virtual X server, for starting the
#                                    desktop program on a machine without a display
#
# As root it installs what is missing with one apt-get line; otherwise it prints
# that line and fails, so the caller stops before a confusing build error.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev
  libsqlite3-dev libpq-dev postgresql
  libsodium-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core
)

for arg in "$@"; do
  case "$arg" in
    --gui) packages+=(xvfb xauth) ;;
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "install-deps.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps.sh: this is not a Debian-based system; install the equivalents of:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

install_line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"

if [[ $EUID -ne 0 ]]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root, then run this command again:" >&2
  echo "  sudo sh -c '$install_line'" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt/dpkg run (e.g. unattended upgrades) instead of failing at once.
apt_opts=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
apt-get "${apt_opts[@]}" update
apt-get "${apt_opts[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
