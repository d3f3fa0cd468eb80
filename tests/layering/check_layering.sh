#!/usr/bin/env bash
# The layering rules of the tree, checked on its sources:
#  1. Qt headers are included only by kit's .cpp files (and by plug-ins' .cpp
#     files that must).
#  2. No framework (frameworks/*) includes an application folder.
#  3. Nothing outside kit includes one of kit's internal headers.
#  4. The application's folders include only their own layer and the layers
#     below (app_layers.txt); a folder's tests count as the folder. Files
#     still waiting to be moved are listed in upward_includes.allow, which
#     may only shrink: an entry that no longer needs to be there fails too.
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

# 4. The application's layers.
here=$(cd "$(dirname "$0")" && pwd)
layers_file=${ZD_LAYERS_FILE:-$here/app_layers.txt}
allow_file=${ZD_LAYERS_ALLOW:-$here/upward_includes.allow}
app_prefixes=$(awk '!/^#/ && NF >= 3 { print $1 }' "$layers_file")
layered_sources=$(printf '%s\n' "$all" | while IFS= read -r f; do
    rel=${f#tests/}
    for p in $app_prefixes; do
        case "$rel" in "$p"*) printf '%s\n' "$f"; break ;; esac
    done
done)
while IFS= read -r line; do
    [ -n "$line" ] || continue
    report "$line"
done < <(printf '%s\n' "$layered_sources" |
         xargs -r -d '\n' grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- |
         awk -v layers="$layers_file" -v allow="$allow_file" '
    function owner(path,   i, best) {
        best = 0
        for (i = 1; i <= n; i++)
            if (index(path, prefix[i]) == 1 && (best == 0 || length(prefix[i]) > length(prefix[best])))
                best = i
        return best
    }
    # "a/b/../c/d.h" -> "a/c/d.h"
    function normalised(path,   parts, k, m, out, j) {
        m = split(path, parts, "/")
        k = 0
        for (j = 1; j <= m; j++) {
            if (parts[j] == "." || parts[j] == "") continue
            if (parts[j] == ".." && k > 0) { k--; continue }
            out[++k] = parts[j]
        }
        path = ""
        for (j = 1; j <= k; j++) path = path (j > 1 ? "/" : "") out[j]
        return path
    }
    BEGIN {
        while ((getline l < layers) > 0) {
            if (l ~ /^#/ || split(l, col, " ") < 3) continue
            n++; prefix[n] = col[1]; level[n] = col[2] + 0; group[n] = col[3]
        }
        while ((getline l < allow) > 0) {
            sub(/#.*/, "", l); gsub(/[ \t]/, "", l)
            if (l != "") allowed[l] = 1
        }
    }
    {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2); lineno = rest; sub(/:.*/, "", lineno)
        text = substr(rest, length(lineno) + 2)
        target = text; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        rel = file; sub(/^tests\//, "", rel)
        # A header among the tests of a folder counts as that folder.
        sub(/^tests\//, "", target)
        if (target ~ /^\.\.?\//) {
            dir = file; sub(/[^\/]*$/, "", dir)
            target = normalised(dir target); sub(/^tests\//, "", target)
        }
        from = owner(rel); to = owner(target)
        if (from == 0 || to == 0) next
        up = level[to] > level[from]
        side = level[to] == level[from] && level[from] == 7 && group[to] != group[from]
        if (!up && !side) next
        if (file in allowed) { used[file] = 1; next }
        printf "%s:%s: %s (layer %d) includes %s (layer %d%s): %s\n", file, lineno, group[from], level[from],
               group[to], level[to], side ? ", a neighbour" : "", text
    }
    END {
        for (a in allowed)
            if (!(a in used))
                printf "%s is in the allow-list of upward includes but has none: remove it\n", a
    }')

[ "$failed" = 0 ] && echo "layering: all checks passed"
exit "$failed"
