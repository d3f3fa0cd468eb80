#!/usr/bin/env bash
# Every class and struct the headers define has its own name: two headers
# defining one name in the same namespace put two different classes of that
# name into one program. Nested definitions (Outer::Impl) are named with
# their outer class; anonymous namespaces are per file and left out.
# Usage: check_class_names.sh [source root]. Prints each name defined more
# than once, with its headers, and exits 1 when there is any.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

defined=$(find . \( -name build -o -name 'build-*' -o -name .git \) -prune -o -type f \( -name '*.h' -o -name '*.hpp' \) -print |
    sed 's|^\./||' | sort | xargs -r -d '\n' awk '
    FNR == 1 { depth = 0; anonymous = 0 }
    /^namespace [A-Za-z_][A-Za-z0-9_:]* *\{/ { ns[++depth] = $2; next }
    /^namespace *\{/ { ns[++depth] = ""; next }
    /^\}/ && !/^\};/ { if (depth > 0) depth--; next }
    /^(class|struct) [A-Za-z_][A-Za-z0-9_:]*( final)?( *:[^;]*)?( *\{.*)?$/ {
        name = $2; sub(/[^A-Za-z0-9_:].*/, "", name); sub(/:+$/, "", name)
        q = ""
        for (i = 1; i <= depth; i++) { if (ns[i] == "") next; q = q ns[i] "::" }
        print q name, FILENAME
    }')

duplicates=$(printf '%s\n' "$defined" | awk 'NF == 2 { files[$1] = files[$1] " " $2; n[$1]++ }
    END { for (k in n) if (n[k] > 1) print k ":" files[k] }' | sort)
if [ -n "$duplicates" ]; then
    printf '%s\n' "$duplicates" | sed 's/^/class defined in more than one header: /'
    exit 1
fi
count=$(printf '%s\n' "$defined" | grep -c .)
echo "class names: $count definitions, each name once"
