#include "core/tool_scripts.h"

// Installs under a temporary name in the root-owned folder, sets owner and
// mode, then renames: no moment shows a half-written setuid file. Every folder
// up to / must belong to root and be writable by nobody else; folders above
// the install folder may be sticky (like /tmp), where others cannot replace
// what root made.
const char* const toolInstallScript = R"SH(set -eu
umask 022
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
src=$1
dst=$2
old=$3
fail() { printf '%s\n' "$2" >&2; exit "$1"; }
case $dst in /*) ;; *) fail 2 "安裝位置不是絕對路徑" ;; esac
[ -f "$src" ] || fail 3 "找不到要安裝的控制元件"
dir=${dst%/*}
[ -n "$dir" ] || dir=/
mkdir -p -m 755 -- "$dir" || fail 4 "無法建立安裝資料夾"
safe() {
  [ -d "$1" ] && [ ! -L "$1" ] || return 1
  owner=$(stat -c %u -- "$1") || return 1
  mode=$(stat -c %a -- "$1") || return 1
  [ "$owner" = 0 ] || return 1
  mode=$((0$mode))
  [ $((mode & 022)) -eq 0 ] && return 0
  [ "$2" = above ] && [ $((mode & 01000)) -ne 0 ]
}
safe "$dir" leaf || fail 5 "安裝資料夾不屬於 root 或別人可寫入"
d=$dir
while [ "$d" != / ]; do
  d=${d%/*}
  [ -n "$d" ] || d=/
  safe "$d" above || fail 5 "安裝資料夾不屬於 root 或別人可寫入"
done
tmp=$(mktemp -- "$dir/.kestrel.XXXXXX") || fail 6 "無法建立暫存檔"
trap 'rm -f -- "$tmp"' EXIT
cp -- "$src" "$tmp" || fail 6 "無法複製控制元件"
chown 0:0 -- "$tmp" || fail 7 "無法設定擁有者"
chmod 4755 -- "$tmp" || fail 7 "無法設定權限"
mv -f -T -- "$tmp" "$dst" || fail 8 "無法放到安裝位置"
trap - EXIT
rm -f -- "$old" || true
)SH";

const char* const toolRemoveScript = R"SH(set -eu
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
rm -f -- "$1" || { printf '%s\n' "無法移除控制元件" >&2; exit 1; }
)SH";
