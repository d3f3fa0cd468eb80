#pragma once
// Internal: the Qt side of kit's accessibility (implemented in
// Accessibility.cpp, called by QtBridge.cpp, View.cpp and the controls).

#include <functional>

#include "draw/Geometry.h"

namespace kit {
class View;
}

namespace kit::accessibility {

// Installs the factory that gives each window's content widget an accessible
// interface listing the window's accessible views, and each control's widget
// one that answers from the control. Called right after Qt's application
// object is made (so that it is asked before Qt's own factories) and before
// any widget is asked for its interface.
void installQtBridge();

// The widget (a QWidget*) that shows the view to the desktop; null forgets it.
void noteNativeWidget(View* view, void* widget);
// The view goes: the desktop's objects of it are dropped.
void forgetView(View* view);
// Runs fn on the next turn of the loop unless the view went away meanwhile
// (the desktop's actions return before what they do opens a menu or a
// modal window).
void performSoon(const View* view, std::function<void()> fn);
void postNameChanged(View* view);
// A rectangle of the view (its own coordinates) on the screen: through its
// window, or through its widget where the view is in none (a tool bar
// item's); empty when it is not shown.
draw::Rect screenRect(const View& view, const draw::Rect& rect);

}  // namespace kit::accessibility
