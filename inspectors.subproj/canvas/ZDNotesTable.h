#pragma once
// ZDNotesTable: the key/value table of the notes pane. Return adds an item,
// Delete and Forward Delete remove the selected one, a click in the last
// (ghost) row adds one; each row's remove button shows only while the mouse
// is over that row.

#include <string>

#include "kit/TableView.h"

namespace kit {
class Button;
}

// What the table asks of its owner besides the table delegate's questions.
class ZDNotesTableDelegate {
public:
    virtual ~ZDNotesTableDelegate() = default;
    // The table shows an extra last row that stands for a new entry.
    virtual bool hasGhostRow() const = 0;
    // sender: the table for Return, null for a click in the ghost row.
    virtual void notesTableAddItem(kit::Object* sender) = 0;
    // sender: the table for the keys, a row's button for its click.
    virtual void notesTableRemoveItem(kit::Object* sender) = 0;
};

// The cell view of a row: one line of text in a colour, and in the value
// column the row's remove button (hidden unless the mouse is over the row).
class ZDMetaDataCellView : public kit::TableCellView {
public:
    explicit ZDMetaDataCellView(const draw::Rect& frame = {});
    void setTextColor(const draw::Color& color);
    const draw::Color& textColor() const { return color_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    // Adds the row's remove button at the right end (hidden).
    kit::Button* addRemoveButton();
    kit::Button* removeButton() const { return button_; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void setFrame(const draw::Rect& frame) override;

private:
    draw::Color color_;
    bool enabled_ = true;
    kit::Button* button_ = nullptr;
};

class ZDNotesTable : public kit::TableView {
public:
    explicit ZDNotesTable(const draw::Rect& frame = {});

    ZDNotesTableDelegate* notesDelegate() const { return notesDelegate_; }
    void setNotesDelegate(ZDNotesTableDelegate* d) { notesDelegate_ = d; }

    // The row under the mouse whose button shows (-1: none; never the ghost row).
    long lastRowUnderMouse() const { return lastRowUnderMouse_; }
    void setLastRowUnderMouse(long row) { lastRowUnderMouse_ = row; }
    // Checks the row under the mouse again: the window's mouse location.
    void mouseDidMove();
    // The same for a point in the table's coordinates.
    void mouseDidMoveToPoint(draw::Point p);

    void mouseMoved(const kit::Event& e) override;
    void mouseExited(const kit::Event& e) override;
    void mouseDown(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;
    void viewDidMoveToWindow() override;
    // A row's shown button takes its own click; the rest is the table's.
    kit::View* hitTest(draw::Point pointInSuperview) override;

private:
    void showButtonsOfRow(long row);
    ZDNotesTableDelegate* notesDelegate_ = nullptr;
    long lastRowUnderMouse_ = -1;
};
