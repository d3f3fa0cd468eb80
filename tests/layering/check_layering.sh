#!/usr/bin/env bash
# The layering rules of the tree, checked on its sources:
#  1. Qt headers are included only by kit's .cpp files (and by plug-ins' .cpp
#     files that must).
#  2. No framework (frameworks/*) includes an application folder.
#  3. Nothing outside kit includes one of kit's internal headers.
# Usage: check_layering.sh [source root]. Prints each violation and exits 1
# when there is any.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

app_folders='app|control\.subproj|canvas|gadgets\.subproj|helpers\.subproj|DocumentModel\.subproj|inspectors\.subproj|sidebar|stencils|export|AppleScript|Preferences'
kit_internal='QtBridge|AccessibilityBridge|WindowImpl|PasteboardQt|DragQt|ControlSupport|DialogSupport|ImageQt|CursorQt|TextViewQt|ColorPanelLayout'

# Every C and C++ source and header of the tree, without build folders.
sources() {
    find . \( -name build -o -name 'build-*' -o -name .git \) -prune -o \
        -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' \) \
        -print | sed 's|^\./||' | sort
}

failed=0
report() {
    echo "layering: $1"
    failed=1
}

# grep -nE over a list of files read from stdin; prints file:line:text.
includes_matching() {
    local pattern=$1
    xargs -r -d '\n' grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" --
}

all=$(sources)

# 1. Qt headers: <QWidget>, <QtCore/...>, <qglobal.h>.
qt_pattern='Q[A-Za-z0-9_]*[>/"]|q[a-z0-9_]*\.h[>"]'
while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    file=${hit%%:*}
    case "$file" in
        frameworks/kit/*.cpp | plugins/*.cpp) continue ;;
    esac
    report "Qt header outside kit's .cpp files: $hit"
done < <(printf '%s\n' "$all" | includes_matching "$qt_pattern")

# 2. Frameworks never see the application.
while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    report "framework includes an application folder: $hit"
done < <(printf '%s\n' "$all" | grep -E '^frameworks/' | includes_matching "($app_folders)/")

# 3. kit's internal headers are kit's own (and its tests').
while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    report "kit-internal header outside kit: $hit"
done < <(printf '%s\n' "$all" | grep -vE '^(frameworks/kit|tests/frameworks/kit)/' |
         includes_matching "([^\">]*/)?($kit_internal)\.h[\">]")

[ "$failed" = 0 ] && echo "layering: all checks passed"
exit "$failed"
