#!/usr/bin/env bash
# Installs ZorvDravel for this desktop and registers it: launcher entry,
# document types, zorvdravel: links and icons.
#
#   scripts/install-desktop.sh --user            into ~/.local
#   scripts/install-desktop.sh [--prefix P]      into P (default /usr/local)
#   add --uninstall to remove what an earlier run put there
#
# It builds first (scripts/build.sh), installs with cmake --install, then
# refreshes the desktop databases (update-mime-database,
# update-desktop-database, gtk-update-icon-cache where present). Running it
# again replaces the installed copy; the list of installed files is kept in
# <prefix>/lib/zorvdravel/install-manifest.txt for --uninstall.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZD_BUILD_DIR:-$root/build}
prefix=/usr/local
user=0
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --user) user=1; prefix=$HOME/.local ;;
    --prefix) shift; prefix=${1:?--prefix needs a folder} ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    --uninstall) uninstall=1 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-desktop.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
prefix=$(mkdir -p "$prefix" && cd "$prefix" && pwd)
manifest=$prefix/lib/zorvdravel/install-manifest.txt

# Where the desktop looks for launcher entries, types and icons of this prefix.
# A user install whose XDG_DATA_HOME is not ~/.local/share gets a copy of the
# desktop files there as well.
data_dirs=("$prefix/share")
if [ $user -eq 1 ] && [ -n "${XDG_DATA_HOME:-}" ]; then
  xdg=$(mkdir -p "$XDG_DATA_HOME" && cd "$XDG_DATA_HOME" && pwd)
  [ "$xdg" != "$prefix/share" ] && data_dirs+=("$xdg")
fi

refresh() {
  local d
  for d in "${data_dirs[@]}"; do
    if [ -d "$d/mime/packages" ] && command -v update-mime-database >/dev/null; then
      update-mime-database "$d/mime" >/dev/null 2>&1 || echo "warning: update-mime-database $d/mime failed" >&2
    fi
    if [ -d "$d/applications" ] && command -v update-desktop-database >/dev/null; then
      update-desktop-database -q "$d/applications" || echo "warning: update-desktop-database failed" >&2
    fi
    if [ -d "$d/icons/hicolor" ] && command -v gtk-update-icon-cache >/dev/null; then
      gtk-update-icon-cache -q -f -t "$d/icons/hicolor" >/dev/null 2>&1 || true
    fi
  done
}

keep_folder() {
  local d
  case "$1" in /|"$prefix"|"$prefix"/bin|"$prefix"/lib|"$prefix"/share) return 0 ;; esac
  for d in "${data_dirs[@]}"; do
    case "$1" in "$d"|"$d"/applications|"$d"/mime|"$d"/mime/packages|"$d"/metainfo|"$d"/icons|"$d"/icons/hicolor) return 0 ;; esac
  done
  return 1
}

remove_listed() {
  [ -f "$manifest" ] || return 0
  local f dir listed=()
  while IFS= read -r f; do
    [ -n "$f" ] && listed+=("$f")
  done < "$manifest"
  # The manifest goes first: its folder is then empty too and is pruned with the rest.
  rm -f -- "$manifest"
  for f in "${listed[@]}" "$manifest"; do
    case "$f" in /*) ;; *) continue ;; esac
    rm -f -- "$f"
    # Folders that became empty, up to (not including) the prefix, its usual
    # folders and the data folders.
    dir=$(dirname -- "$f")
    while ! keep_folder "$dir" && rmdir -- "$dir" 2>/dev/null; do
      dir=$(dirname -- "$dir")
    done
  done
}

if [ $uninstall -eq 1 ]; then
  if [ ! -f "$manifest" ]; then
    echo "ZorvDravel is not installed in $prefix (no $manifest)" >&2
    exit 1
  fi
  remove_listed
  refresh
  echo "Removed ZorvDravel from $prefix"
  exit 0
fi

bash "$root/scripts/deps.sh"
# The build and the install hold the build folder's install lock together:
# a build that relinks the program while another install copies it leaves
# that copy cut short. cmake --install also writes its list of files into
# the build folder: one install at a time, the list read before the lock goes.
mkdir -p "$build"
exec 9>"$build/.install-lock"
flock 9
bash "$root/scripts/build.sh" 9>&-
# A second run replaces the first: what the old copy had and the new one
# lacks must not stay behind.
remove_listed
listing=$(cmake --install "$build" --prefix "$prefix" 9>&- >/dev/null && cat "$build/install_manifest.txt")
exec 9>&-
installed=()
while IFS= read -r f; do [ -n "$f" ] && installed+=("$f"); done <<< "$listing"

if [ ${#data_dirs[@]} -gt 1 ]; then
  for f in "${installed[@]}"; do
    rel=${f#"$prefix/share/"}
    case "$rel" in
      applications/*|mime/packages/*|icons/*|metainfo/*)
        mkdir -p "${data_dirs[1]}/$(dirname "$rel")"
        cp -f "$f" "${data_dirs[1]}/$rel"
        installed+=("${data_dirs[1]}/$rel") ;;
    esac
  done
fi
mkdir -p "$(dirname "$manifest")"
printf '%s\n' "${installed[@]}" > "$manifest"
refresh
echo "Installed ZorvDravel in $prefix ($prefix/bin/ZorvDravel)"
