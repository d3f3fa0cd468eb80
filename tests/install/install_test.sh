#!/usr/bin/env bash
# install_test.sh CHECK SOURCE_DIR BUILD_DIR
# One check of the installation, in its own scratch prefix and home; prints
# what it finds and exits non-zero on the first failure.
set -euo pipefail
check=$1 src=$2 build=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Never the real home or desktop, and only the installed copy decides where
# resources and plug-ins are.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache \
       XDG_STATE_HOME=$scratch/state XDG_RUNTIME_DIR=$scratch/runtime XDG_DATA_HOME=$scratch/home/.local/share
export XDG_DATA_DIRS=/usr/share QT_QPA_PLATFORM=offscreen
unset ZD_RESOURCES_DIR ZD_PLUGIN_PATH XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

P=$scratch/prefix
app_id=com.zorvworks.zorvdravel
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_eq() { [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"; }

# Installs into prefix $1 (extra arguments go to cmake --install); one
# install at a time, as they share the build folder's manifest.
install_into() {
  local to=$1; shift
  flock "$build/.install-lock" cmake --install "$build" --prefix "$to" "$@" >/dev/null
}

# The report of the program at $1: "key<TAB>..." lines.
report() { ZD_INSTALLATION_REPORT=1 timeout 60 "$1" 2>"$scratch/report.err"; }

# Every resource and the test plug-in are found below prefix $1.
check_report_below() {
  local prefix=$1 out
  out=$(report "$prefix/bin/ZorvDravel") || { cat "$scratch/report.err" >&2; fail "the report failed:\n$out"; }
  echo "$out"
  expect_eq "$(awk -F'\t' '$1=="resources"{print $2}' <<<"$out")" "$prefix/share/zorvdravel" "resources folder"
  local n_resources
  n_resources=$(awk -F'\t' '$1=="resource"' <<<"$out" | wc -l)
  [ "$n_resources" -ge 10 ] || fail "only $n_resources resource lookups reported"
  awk -F'\t' -v p="$prefix/share/zorvdravel/" '$1=="resource" && ($2!="found" || index($4,p)!=1){bad=1; print "not below the prefix: " $0} END{exit bad}' <<<"$out" ||
    fail "a resource is missing or found elsewhere"
  awk -F'\t' '$1=="plug-in-folder"{print $2}' <<<"$out" | grep -qx "$prefix/lib/zorvdravel/plug-ins" || fail "plug-in folder"
  awk -F'\t' '$1=="plug-in"{print $2 "\t" $3}' <<<"$out" | grep -qx "loaded	$prefix/lib/zorvdravel/plug-ins/TestImport.zdplugin" ||
    fail "the test plug-in was not loaded from the prefix"
  grep -qx "filter	made	com.zorvworks.foreign-types.graphviz-dot	ZDTestAlphaFilter" <<<"$out" ||
    fail "the plug-in's filter was not made"
}

mime_data() { # refreshes the MIME and launcher databases of data folder $1
  update-mime-database "$1/mime" >/dev/null 2>&1
  update-desktop-database -q "$1/applications"
}

case $check in
Layout)
  install_into "$P"
  for f in bin/ZorvDravel share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
           share/mime/packages/$app_id.xml share/icons/hicolor/scalable/apps/$app_id.svg; do
    [ -e "$P/$f" ] || fail "missing $f"
  done
  # Every shipped resource but the documentation's samples.
  (cd "$src/resources" && find . -path ./samples -prune -o -type f -print) | while IFS= read -r f; do
    cmp -s "$src/resources/$f" "$P/share/zorvdravel/$f" || fail "resource $f not installed"
  done
  [ ! -e "$P/share/zorvdravel/samples" ] || fail "samples installed"
  # Each icon at every size, rendered from its SVG.
  for svg in "$src"/packaging/icons/hicolor/scalable/*/*.svg; do
    ctx=$(basename "$(dirname "$svg")") name=$(basename "$svg" .svg)
    for n in 16 22 24 32 48 64 128 256 512; do
      png=$P/share/icons/hicolor/${n}x$n/$ctx/$name.png
      [ -f "$png" ] || fail "missing $png"
      expect_eq "$(file -b "$png" | grep -o '[0-9]* x [0-9]*')" "$n x $n" "size of $png"
    done
    # The committed renderings show the current drawing (run scripts/render-icons.sh after changing it).
    rsvg-convert --width 48 --height 48 --format png --output "$scratch/$name.png" "$svg"
    rmse=$({ compare -metric RMSE "$scratch/$name.png" "$src/packaging/icons/hicolor/48x48/$ctx/$name.png" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p')
    awk -v e="$rmse" 'BEGIN{exit !(e != "" && e < 0.02)}' || fail "$name.png is not a rendering of $name.svg (difference $rmse)"
  done
  # Each document type the launcher entry names has an icon.
  for t in dravel dvstencil dvtemplate diagramstyle dravel-shortcuts; do
    [ -f "$P/share/icons/hicolor/scalable/mimetypes/application-vnd.zorvworks.$t.svg" ] || fail "no icon for $t"
  done
  # The program and every installed library find their frameworks in the
  # prefix or the system, never in the build tree; nothing of the tests.
  find "$P" -name '*test*' -o -name 'TestImport*' | grep . && fail "test files installed"
  while IFS= read -r bin; do
    if ldd "$bin" | grep -q 'not found'; then ldd "$bin"; fail "$bin misses libraries"; fi
    if ldd "$bin" | grep -F "$build"; then fail "$bin loads from the build tree"; fi
    if readelf -d "$bin" | grep -E 'R(UN)?PATH' | grep -F "$build"; then fail "$bin keeps the build tree's RPATH"; fi
  done < <(find "$P/bin" $([ -d "$P/lib" ] && echo "$P/lib") -type f \( -name ZorvDravel -o -name '*.so*' \))
  readelf -d "$P/bin/ZorvDravel" | grep -E 'R(UN)?PATH' | grep -qF '$ORIGIN/../lib/zorvdravel' || fail "program RPATH"
  ;;

LauncherEntryAndMetainfoValidate)
  install_into "$P"
  entry=$P/share/applications/$app_id.desktop
  desktop-file-validate "$entry"
  [ -z "$(desktop-file-validate "$entry")" ] || fail "desktop-file-validate has remarks"
  appstreamcli validate --no-net --pedantic "$P/share/metainfo/$app_id.metainfo.xml"
  # The main group's keys; each launcher action runs the program with the option it answers.
  main_group() { sed -n '1,/^\[Desktop Action /p' "$entry"; }
  expect_eq "$(main_group | sed -n 's/^Exec=//p')" "$P/bin/ZorvDravel %U" "Exec"
  expect_eq "$(main_group | sed -n 's/^Actions=//p')" "new-window;open;" "Actions"
  for action in new-window:--new-window open:--open; do
    expect_eq "$(sed -n "/^\[Desktop Action ${action%%:*}\]/,/^\[/s/^Exec=//p" "$entry")" "$P/bin/ZorvDravel ${action#*:}" "Exec of ${action%%:*}"
  done
  categories=$(sed -n 's/^Categories=//p' "$entry")
  for c in Graphics VectorGraphics; do grep -q "\(^\|;\)$c;" <<<"$categories" || fail "category $c"; done
  mimetypes=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n')
  for t in dravel dvstencil dvtemplate diagramstyle; do
    for form in "" +gzip +zip; do
      grep -qx "application/vnd.zorvworks.$t$form" <<<"$mimetypes" || fail "MimeType lacks $t$form"
    done
  done
  for t in application/vnd.zorvworks.dravel-shortcuts x-scheme-handler/zorvdravel x-scheme-handler/com.zorvworks.zorvdravel; do
    grep -qx "$t" <<<"$mimetypes" || fail "MimeType lacks $t"
  done
  # A prefix with spaces and shell characters: the entry quotes the program,
  # still validates, and a launcher starts the program from it.
  odd="$scratch/odd prefix \$HOME \"quoted\" \`x\`"
  install_into "$odd"
  desktop-file-validate "$odd/share/applications/$app_id.desktop"
  launched=$(ZD_INSTALLATION_REPORT=1 timeout 60 gio launch "$odd/share/applications/$app_id.desktop" 2>&1 | head -1)
  expect_eq "$launched" "resources	$odd/share/zorvdravel" "program started from the launcher entry"
  # Every type the entry names is defined by the MIME package (or is a scheme).
  while IFS= read -r t; do
    [ -z "$t" ] || [[ $t == x-scheme-handler/* ]] || grep -q "<mime-type type=\"$t\">" "$P/share/mime/packages/$app_id.xml" ||
      fail "$t is not in the MIME package"
  done <<<"$mimetypes"
  ;;

InstalledProgramFindsItsResourcesAndPlugins)
  install_into "$P"
  install_into "$P" --component test-plugins
  check_report_below "$P"
  # The build tree's program uses the source tree's resources.
  out=$(report "$build/app/ZorvDravel")
  expect_eq "$(awk -F'\t' '$1=="resources"{print $2}' <<<"$out")" "$src/resources" "build tree resources"
  ;;

MovedCopyFindsItsOwn)
  install_into "$P"
  install_into "$P" --component test-plugins
  mv "$P" "$scratch/moved"
  check_report_below "$scratch/moved"
  # Started through a symbolic link (as from ~/.local/bin), it still finds its prefix.
  mkdir -p "$scratch/links" && ln -s "$scratch/moved/bin/ZorvDravel" "$scratch/links/ZorvDravel"
  out=$(report "$scratch/links/ZorvDravel")
  expect_eq "$(awk -F'\t' '$1=="resources"{print $2}' <<<"$out")" "$scratch/moved/share/zorvdravel" "through a link"
  ;;

MimeDatabaseNamesTheDocumentTypes)
  install_into "$P"
  export XDG_DATA_HOME=$P/share
  mime_data "$XDG_DATA_HOME"
  d=$scratch/docs && mkdir -p "$d/pk"
  cp "$src/resources/samples/AllGraphics.dravel" "$d/Sample Drawing.dravel"
  cp "$src/resources/InternalStencils/Basic Shapes.dvstencil" "$d/shapes.dvstencil"
  cp "$src/resources/Templates/UX and UI/Blank.dvtemplate" "$d/blank.dvtemplate"
  gzip -c "$d/Sample Drawing.dravel" > "$d/compressed.dravel"
  cp "$d/Sample Drawing.dravel" "$d/pk/data.plist" && (cd "$d/pk" && zip -q -X ../zipped.dravel data.plist)
  printf '<?xml version="1.0"?>\n<plist version="1.0"><dict/></plist>\n' > "$d/keys.dravel-shortcuts"
  # xdg-mime on a plain desktop (File::MimeInfo), then GLib's detection,
  # which also tells the forms apart by their bytes.
  expect_eq "$(xdg-mime query filetype "$d/Sample Drawing.dravel")" application/vnd.zorvworks.dravel "xdg-mime, drawing"
  expect_eq "$(xdg-mime query filetype "$d/shapes.dvstencil")" application/vnd.zorvworks.dvstencil "xdg-mime, stencil"
  expect_eq "$(xdg-mime query filetype "$d/blank.dvtemplate")" application/vnd.zorvworks.dvtemplate "xdg-mime, template"
  expect_eq "$(xdg-mime query filetype "$d/keys.dravel-shortcuts")" application/vnd.zorvworks.dravel-shortcuts "xdg-mime, shortcuts"
  gio_type() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
  expect_eq "$(gio_type "$d/Sample Drawing.dravel")" application/vnd.zorvworks.dravel "gio, flat"
  expect_eq "$(gio_type "$d/compressed.dravel")" application/vnd.zorvworks.dravel+gzip "gio, compressed"
  expect_eq "$(gio_type "$d/zipped.dravel")" application/vnd.zorvworks.dravel+zip "gio, zipped"
  # Parents, so that other programs still see XML, gzip and zip.
  for p in "application/vnd.zorvworks.dravel application/xml" "application/vnd.zorvworks.dravel+gzip application/gzip" \
           "application/vnd.zorvworks.dravel+zip application/zip"; do
    set -- $p
    grep -qx "$1 $2" "$XDG_DATA_HOME/mime/subclasses" || fail "$1 is not a kind of $2"
  done
  # Files that are not ours keep their types.
  printf '<?xml version="1.0"?><a/>\n' > "$d/other.xml" && gzip -c "$d/other.xml" > "$d/other.gz"
  expect_eq "$(gio_type "$d/other.gz")" application/gzip "gio, a plain gzip file"
  expect_eq "$(xdg-mime query filetype "$d/other.xml")" application/xml "xdg-mime, a plain XML file"
  ;;

SchemeHandlerIsTheLauncherEntry)
  install_into "$P"
  export XDG_DATA_HOME=$P/share
  mime_data "$XDG_DATA_HOME"
  for t in x-scheme-handler/zorvdravel x-scheme-handler/com.zorvworks.zorvdravel application/vnd.zorvworks.dravel \
           application/vnd.zorvworks.dravel+gzip application/vnd.zorvworks.dvstencil+zip; do
    expect_eq "$(xdg-mime query default "$t")" "$app_id.desktop" "default for $t"
  done
  expect_eq "$(gio mime x-scheme-handler/zorvdravel | sed -n 's/^Default application for .*: //p')" "$app_id.desktop" "gio's handler"
  ;;

DesktopScriptInstallsTwiceAndUninstalls)
  # The script builds first; the tree is built already, so that costs a check.
  export ZD_BUILD_DIR=$build
  bash "$src/scripts/install-desktop.sh" --user
  data=$HOME/.local/share
  manifest=$HOME/.local/lib/zorvdravel/install-manifest.txt
  [ -x "$HOME/.local/bin/ZorvDravel" ] || fail "program not installed"
  [ -f "$manifest" ] || fail "no manifest"
  [ -f "$data/mime/mime.cache" ] || fail "MIME database not refreshed"
  [ -f "$data/applications/mimeinfo.cache" ] || fail "launcher database not refreshed"
  expect_eq "$(xdg-mime query default x-scheme-handler/zorvdravel)" "$app_id.desktop" "scheme handler"
  first=$(sort "$manifest")
  bash "$src/scripts/install-desktop.sh" --user
  expect_eq "$(sort "$manifest")" "$first" "second run's file list"
  expect_eq "$(xdg-mime query filetype "$src/resources/samples/AllGraphics.dravel")" application/vnd.zorvworks.dravel "type after two runs"
  # A user whose XDG_DATA_HOME is elsewhere still gets the desktop files there.
  export XDG_DATA_HOME=$scratch/elsewhere
  bash "$src/scripts/install-desktop.sh" --user
  [ -f "$XDG_DATA_HOME/applications/$app_id.desktop" ] || fail "launcher entry not in XDG_DATA_HOME"
  expect_eq "$(xdg-mime query default x-scheme-handler/zorvdravel)" "$app_id.desktop" "scheme handler in XDG_DATA_HOME"
  bash "$src/scripts/install-desktop.sh" --user --uninstall
  left=$(find "$HOME/.local" "$XDG_DATA_HOME" -type f ! -path '*/mime/*' ! -name 'mimeinfo.cache' ! -name 'icon-theme.cache')
  [ -z "$left" ] || fail "left after --uninstall: $left"
  [ ! -e "$HOME/.local/lib/zorvdravel" ] || fail "left after --uninstall: the folder $HOME/.local/lib/zorvdravel"
  [ -z "$(xdg-mime query default x-scheme-handler/zorvdravel)" ] || fail "scheme still handled after --uninstall"
  ! bash "$src/scripts/install-desktop.sh" --user --uninstall 2>/dev/null || fail "a second --uninstall claims success"
  ;;

DebianPackage)
  out=$scratch/package
  flock "$build/.install-lock" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
  deb=$(ls "$out"/*.deb)
  dpkg-deb -f "$deb" Package Version Depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libqt6widgets6 libqt6gui6 libqt6core6 libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libpoppler-glib8 libxml2 libzip4 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
  done
  files=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in ./usr/bin/ZorvDravel ./usr/share/applications/$app_id.desktop ./usr/share/metainfo/$app_id.metainfo.xml \
           ./usr/share/mime/packages/$app_id.xml ./usr/share/icons/hicolor/48x48/apps/$app_id.png \
           ./usr/share/icons/hicolor/scalable/mimetypes/application-vnd.zorvworks.dravel.svg \
           ./usr/share/zorvdravel/Defaults.plist; do
    grep -qxF "$f" <<<"$files" || fail "package lacks $f"
  done
  mkdir "$scratch/unpacked" && dpkg-deb -x "$deb" "$scratch/unpacked"
  packaged=$scratch/unpacked/usr/share/applications/$app_id.desktop
  expect_eq "$(sed -n '1,/^\[Desktop Action /s/^Exec=//p' "$packaged")" "ZorvDravel %U" "packaged Exec"
  expect_eq "$(sed -n '/^\[Desktop Action new-window\]/,/^\[/s/^Exec=//p' "$packaged")" "ZorvDravel --new-window" "packaged new-window Exec"
  if grep -rlF "$out" "$scratch/unpacked"; then fail "the package holds staging paths"; fi
  ;;

*) fail "unknown check $check" ;;
esac
echo "ok: $check"
