#pragma once
// For tests: the desktop's view of a window's accessibility, read through
// Qt's accessibility interfaces (as an assistive technology would see it),
// without Qt in the test. The window must have been shown (it then has its
// widget). Objects are named by Qt's accessibility ids; 0 is none.
// Rectangles and points are Qt's: global pixels, origin at the top left.

#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace kit {
class View;
class Window;
}

namespace kit::accessibility::testing {

using ObjectId = unsigned;

// The object of the window's content (the widget that shows its views).
ObjectId windowContent(Window& window);
// The object of the window itself (its frame: menu bar, tool bar, content).
ObjectId windowObject(Window& window);
// The object that shows the view (its widget's, or its own when it draws itself).
ObjectId viewObject(View& view);
// The objects of the application's top-level Qt windows that are shown.
std::vector<ObjectId> topLevelObjects();
// The application's object, where the desktop starts: its children are the
// windows a screen reader is shown.
ObjectId applicationObject();
// A dialog of Qt's own (as the file panels are) holding a combo box of the
// choices and, when label is not empty, a label before it whose buddy it is;
// shown. Answers the combo box's object; closeQtDialog() ends the dialog.
ObjectId showQtDialogWithComboBox(const std::string& label, const std::vector<std::string>& choices);
void chooseQtComboBoxEntry(ObjectId comboBox, int index);
bool isQtComboBoxListShown(ObjectId comboBox);
void closeQtDialog();
// An empty dialog of Qt's own, modal to the whole application or not, shown
// (a print panel is such a dialog); answers its object. closeQtDialog() ends it.
ObjectId showQtDialog(bool applicationModal);
// Shows the list of choices of a combo box's object as Qt pops it up (the
// keyboard opens it so), and answers the list's object (0 when none showed).
ObjectId showChoiceList(ObjectId comboBox);

bool isValid(ObjectId object);
int childCount(ObjectId object);
ObjectId child(ObjectId object, int index);
ObjectId parent(ObjectId object);
int indexOfChild(ObjectId object, ObjectId child);
ObjectId childAt(ObjectId object, draw::Point globalPoint);
ObjectId focusChild(ObjectId object);

// Qt's role name: "StaticText", "Grouping", "Client", ...
std::string role(ObjectId object);
std::string name(ObjectId object);
std::string value(ObjectId object);
std::string description(ObjectId object);
draw::Rect rect(ObjectId object);
bool isFocused(ObjectId object);
bool isFocusable(ObjectId object);
// The states that are set, by name: "invisible", "disabled", "focusable",
// "focused", "checkable", "checked", "mixed", "selectable", "selected",
// "expandable", "expanded", "collapsed", "editable", "readOnly".
std::vector<std::string> states(ObjectId object);
bool hasState(ObjectId object, const std::string& state);
// The value interface: false when the object has none.
bool numericValue(ObjectId object, double& value, double& minimum, double& maximum);

std::vector<std::string> actionNames(ObjectId object);
// Performs an action by name ("Press").
void doAction(ObjectId object, const std::string& action);

// The text interface: -1 when the object has none.
int characterCount(ObjectId object);
std::string text(ObjectId object, int start, int end);

// Events kit hands to the desktop, recorded while on (whether or not an
// assistive technology listens): Qt's event name ("Focus", "ObjectReorder",
// "ObjectDestroyed") and the object.
struct Event {
    std::string type;
    ObjectId object = 0;
};
void recordEvents(bool on);
std::vector<Event> takeRecordedEvents();

}  // namespace kit::accessibility::testing
