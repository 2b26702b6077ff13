set -eu
umask 022
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
src=$1
dst=$2
old=$3
sum=$4
fail() { printf '%s\n' "$2" >&2; exit "$1"; }
case $dst in /*) ;; *) fail 2 "安裝位置不是絕對路徑" ;; esac
[ -e "$src" ] || [ -L "$src" ] || fail 3 "找不到要安裝的控制元件"
[ -f "$src" ] && [ ! -L "$src" ] || fail 3 "要安裝的控制元件不是一般檔案"
dir=${dst%/*}
[ -n "$dir" ] || dir=/
safe() {
  [ -d "$1" ] && [ ! -L "$1" ] || return 1
  owner=$(stat -c %u -- "$1") || return 1
  mode=$(stat -c %a -- "$1") || return 1
  [ "$owner" = 0 ] || return 1
  mode=$((0$mode))
  [ $((mode & 022)) -eq 0 ] && return 0
  [ "$2" = above ] && [ $((mode & 01000)) -ne 0 ]
}
check_folders() {
  d=$dir
  role=leaf
  while :; do
    if [ -e "$d" ] || [ -L "$d" ]; then
      safe "$d" $role || fail 5 "安裝資料夾不屬於 root 或別人可寫入"
    fi
    [ "$d" != / ] || return 0
    d=${d%/*}
    [ -n "$d" ] || d=/
    role=above
  done
}
check_folders
top=
d=$dir
while [ ! -e "$d" ] && [ ! -L "$d" ]; do
  top=$d
  d=${d%/*}
  [ -n "$d" ] || d=/
done
tmp=
undo() {
  [ -z "$tmp" ] || rm -f -- "$tmp"
  [ -n "$top" ] || return 0
  d=$dir
  while rmdir -- "$d" 2>/dev/null && [ "$d" != "$top" ]; do
    d=${d%/*}
  done
}
trap undo EXIT
mkdir -p -m 755 -- "$dir" || fail 4 "無法建立安裝資料夾"
check_folders
tmp=$(mktemp -- "$dir/.kestrel.XXXXXX") || fail 6 "無法建立暫存檔"
cp -- "$src" "$tmp" || fail 6 "無法複製控制元件"
got=$(sha256sum < "$tmp") || fail 6 "無法檢查控制元件"
[ "${got%% *}" = "$sum" ] || fail 9 "控制元件不符"
chown 0:0 -- "$tmp" || fail 7 "無法設定擁有者"
chmod 4755 -- "$tmp" || fail 7 "無法設定權限"
mv -f -T -- "$tmp" "$dst" || fail 8 "無法放到安裝位置"
trap - EXIT
rm -f -- "$old" || true
