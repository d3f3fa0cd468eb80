#!/usr/bin/env bash
# The layering check reports each kind of violation in a small fixture tree,
# and passes a clean one.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/check_layering.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
# The fixture trees have their own allow-list of upward includes.
export ZD_LAYERS_ALLOW="$scratch/allow"
: >"$ZD_LAYERS_ALLOW"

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
    # Downward and same-folder includes of the application's layers.
    mkdir -p "$t/control.subproj/core" "$t/sidebar" "$t/canvas" "$t/tests/sidebar"
    printf '#include "control.subproj/core/ZDDocumentWindow.h"\n#include "canvas/GraphicView.h"\n#include "sidebar/ZDRows.h"\n' \
        >"$t/control.subproj/DravelWindowController.cpp"
    printf '#include "GraphicView.h"\n#include "control.subproj/core/ZDDocumentWindow.h"\n' >"$t/canvas/GraphicView.cpp"
    printf '#include "../support/Fakes.h"\n#include "canvas/GraphicView.h"\n' >"$t/tests/sidebar/RowsTest.cpp"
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
expect canvas-sees-window canvas/GraphicView.cpp '#include "control.subproj/DravelWindowController.h"' \
    "canvas (layer 2) includes control (layer 8)"
expect core-sees-its-folder control.subproj/core/ZDDocumentWindow.h '#include "control.subproj/ZDWindowChrome.h"' \
    "core (layer 1) includes control (layer 8)"
expect framework-sees-its-panes inspectors.subproj/framework/ZDInspectorRegistry.cpp \
    '#include "inspectors.subproj/ZDInspectorViewController.h"' "inspectorframework (layer 3) includes inspectorpanes (layer 7)"
expect neighbours-of-layer-seven sidebar/ZDRows.cpp '#include "export/ZDExporter.h"' "sidebar (layer 7) includes export (layer 7, a neighbour)"
expect test-counts-as-its-folder tests/sidebar/RowsTest.cpp '#include "../control.subproj/ControlTestSupport.h"' \
    "sidebar (layer 7) includes control (layer 8)"
expect test-sees-a-higher-test tests/sidebar/RowsTest.cpp '#include "tests/control.subproj/ControlTestSupport.h"' \
    "sidebar (layer 7) includes control (layer 8)"

# A listed file may keep its upward include; an entry that is no longer needed fails.
t=$(make_tree allowed)
printf '#include "control.subproj/DravelWindowController.h"\n' >>"$t/canvas/GraphicView.cpp"
echo canvas/GraphicView.cpp >"$ZD_LAYERS_ALLOW"
if out=$(bash "$check" "$t"); then echo "ok allowed"; else echo "FAIL allowed: $out"; status=1; fi
t=$(make_tree stale-entry)
if out=$(bash "$check" "$t"); then
    echo "FAIL stale-entry: the check passed"; status=1
elif grep -qF "canvas/GraphicView.cpp is in the allow-list of upward includes but has none" <<<"$out"; then
    echo "ok stale-entry"
else
    echo "FAIL stale-entry: got: $out"; status=1
fi
: >"$ZD_LAYERS_ALLOW"
exit "$status"
