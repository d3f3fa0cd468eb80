#!/usr/bin/env bash
# The layering check reports each kind of violation in a small fixture tree,
# and passes a clean one.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/check_layering.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# make_tree NAME: a clean tree that uses every allowed form.
make_tree() {
    local t="$scratch/$1"
    mkdir -p "$t/frameworks/kit" "$t/frameworks/draw" "$t/app" "$t/tests/frameworks/kit" "$t/plugins/visio"
    printf '#include <QWidget>\n#include "kit/QtBridge.h"\n' >"$t/frameworks/kit/View.cpp"
    printf '#include "kit/Application.h"\n' >"$t/frameworks/kit/View.h"
    printf '#include "kit/DragQt.h"\n' >"$t/tests/frameworks/kit/DragTest.cpp"
    printf '#include <QXmlStreamReader>\n' >"$t/plugins/visio/Reader.cpp"
    printf '#include "foundation/Value.h"\n' >"$t/frameworks/draw/Color.cpp"
    printf '#include "kit/Window.h"\n#include "canvas/GraphicView.h"\n' >"$t/app/Main.cpp"
    echo "$t"
}

# expect NAME FILE LINE MESSAGE: FILE gets LINE; the check must fail naming MESSAGE.
expect() {
    local t out
    t=$(make_tree "$1")
    mkdir -p "$(dirname "$t/$2")"
    printf '%s\n' "$3" >>"$t/$2"
    if out=$(bash "$check" "$t"); then
        echo "FAIL $1: the check passed"
        status=1
    elif ! grep -qF "$4" <<<"$out" || ! grep -qF "$2" <<<"$out"; then
        echo "FAIL $1: expected \"$4\" for $2, got: $out"
        status=1
    else
        echo "ok $1"
    fi
}

t=$(make_tree clean)
if out=$(bash "$check" "$t"); then echo "ok clean"; else echo "FAIL clean: $out"; status=1; fi

expect qt-in-app app/Main.cpp '#include <QString>' "Qt header outside kit's .cpp files"
expect qt-in-kit-header frameworks/kit/View.h '#include <QtCore/QObject>' "Qt header outside kit's .cpp files"
expect qt-lowercase frameworks/draw/Color.cpp '#include <qglobal.h>' "Qt header outside kit's .cpp files"
expect qt-in-plugin-header plugins/visio/Reader.h '#include <QDomDocument>' "Qt header outside kit's .cpp files"
expect framework-sees-app frameworks/draw/Color.cpp '#include "sidebar/ZDCanvasController.h"' \
    "framework includes an application folder"
expect kit-sees-app frameworks/kit/View.cpp '  #  include "app/ZDMainMenu.h"' "framework includes an application folder"
expect internal-in-app app/Main.cpp '#include "kit/DialogSupport.h"' "kit-internal header outside kit"
expect internal-in-app-tests tests/app/SaveTest.cpp '#include "kit/WindowImpl.h"' "kit-internal header outside kit"
exit "$status"
