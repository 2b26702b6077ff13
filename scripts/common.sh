# Shared by scripts/run, scripts/test and scripts/package: installs what is missing,
# then configures and builds, saying what each phase does.
#   JOBS   parallel build jobs (default: the number of processors)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
export DEBIAN_FRONTEND=noninteractive
JOBS=${JOBS:-$(nproc)}

# One line per phase, so a long silence always has a reason on screen.
phase() { printf '==> %s\n' "$*"; }

# install_packages LIST... : the packages of the lists under scripts/ that are missing.
install_packages() {
  local wanted p list missing=()
  wanted=$(for list in "$@"; do grep -vE '^\s*(#|$)' "$ROOT/scripts/$list"; done | sort -u)
  # One query for the whole list (a start with nothing to install stays quick);
  # a package dpkg has never heard of is missing too.
  local -A installed=()
  while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null |
    awk '/ install ok installed$/ { print $1 }')
  for p in $wanted; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    phase "Installing ${#missing[@]} packages: ${missing[*]}"
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# The locale tests need a comma-decimal locale.
enable_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    phase "Enabling the de_DE.UTF-8 locale for the locale tests"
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

# configure DIR [cmake options...]
configure() {
  local dir=$1; shift
  if needs_configure "$dir" "$@"; then
    phase "Configuring ${dir#"$ROOT"/} (CMake; about 10 s)"
    local log="$dir/configure.log"
    mkdir -p "$dir"
    if ! cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
      cat "$log" >&2
      return 1
    fi
    rm -f "$log"
  fi
}

# build DIR [TARGET...]: everything, or only the targets named.
build() {
  local dir=$1; shift
  local what="${dir#"$ROOT"/}${*:+ ($*)}"
  if [ -f "$dir/.ninja_log" ]; then
    phase "Building $what: ninja counts the steps left"
  else
    # A folder that never built runs every command of its targets.
    phase "Building $what: $(ninja -C "$dir" -t commands "$@" | wc -l) steps with $JOBS jobs"
  fi
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$dir" -j "$JOBS" "${targets[@]}"
}
