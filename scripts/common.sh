# Shared by scripts/run and scripts/test: installs what is missing, then configures and builds.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
export DEBIAN_FRONTEND=noninteractive

install_packages() {
  local wanted p missing=()
  wanted=$(grep -vE '^\s*(#|$)' "$ROOT/scripts/packages.txt")
  # One query for the whole list (a start with nothing to install stays quick);
  # a package dpkg has never heard of is missing too.
  local -A installed=()
  while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null |
    awk '/ install ok installed$/ { print $1 }')
  for p in $wanted; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  # The locale tests need a comma-decimal locale.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
}

# Whether DIR must be configured: a new folder, one made for another source tree,
# or one whose cache differs from a -DNAME=VALUE option. Anything else is left to
# the build, which runs CMake again by itself when a list file or glob changed.
needs_configure() {
  local dir=$1; shift
  local cache="$dir/CMakeCache.txt" opt name value
  [ -f "$cache" ] && [ -f "$dir/build.ninja" ] || return 0
  grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT" "$cache" || return 0
  for opt in "$@"; do
    case $opt in
      -D*=*)
        name=${opt#-D}; value=${name#*=}; name=${name%%=*}; name=${name%%:*}
        awk -v n="$name" -v v="$value" '
          { i = index($0, "="); key = substr($0, 1, i - 1); sub(/:.*/, "", key) }
          key == n { found = 1; same = (substr($0, i + 1) == v) }
          END { exit !(found && same) }' "$cache" || return 0
        ;;
      *) return 0 ;;
    esac
  done
  return 1
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  if needs_configure "$dir" "$@"; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)"
}
