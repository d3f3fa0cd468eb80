#pragma once
// The style shelf: a row or grid of slots on which the user keeps styles.
// Dropping a style list (a chit's drag, or any drag under GraphicStyleType)
// on a slot stores it there, replacing what the slot held; the slots are kept
// in the user default "Style Shelf" (one entry per slot, an empty dictionary
// for an empty slot) after every drop and read back when the shelf is made.
// A slot that holds a style is dragged out like a chit, inside the program
// only. ZDStyleBox draws the rounded tray behind a group of style controls.

#include <memory>

#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "kit/Box.h"
#include "kit/View.h"

namespace fnd {
class UserDefaults;
}

inline constexpr const char* StyleShelfDefaultsKey = "Style Shelf";

// A slot: a chit that is empty until a style is dropped on it.
using ZDStyleShelfCell = ZDStyleCell;

class ZDStyleShelfMatrix : public ZDStyleMatrix {
public:
    // rows x columns empty slots, loaded from the user defaults.
    ZDStyleShelfMatrix(const draw::Rect& frame, int rows, int columns);

    int slotCount() const { return int(chits_.size()); }
    ZDStyleShelfCell* slotAtIndex(int index) const;

    void loadDefaults();
    void storeDefaults() const;
    void fixTooltips();
    // Stores a style list in the slot under a point of the shelf; false when
    // the list is not a style list or the point is not on a slot.
    bool dropStyleAtPoint(const fnd::Value& list, draw::Point point);

    // The defaults the shelf keeps its slots in (the standard ones unless set; tests).
    static void setUserDefaults(fnd::UserDefaults* defaults);

    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext context) override;
    kit::DragOperation dragOperationForDraggingInfo(kit::DraggingInfo& info) const;
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override { return dragOperationForDraggingInfo(info); }
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override { return dragOperationForDraggingInfo(info); }
    void draggingExited(kit::DraggingInfo*) override {}
    bool prepareForDragOperation(kit::DraggingInfo&) override { return true; }
    bool performDragOperation(kit::DraggingInfo&) override { return true; }
    void concludeDragOperation(kit::DraggingInfo* info) override;

    void mouseDown(const kit::Event& e) override;
    // Drags the style of one slot (nothing for an empty slot).
    bool dragSlotAtRow(int row, int column, const kit::Event& event, draw::Size offset);
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
};

// The tray behind a group of style controls: a rounded box in the named
// colours "styleTrayBackground" and "styleTrayBorder".
class ZDStyleBoxBackground : public kit::View {
public:
    explicit ZDStyleBoxBackground(const draw::Rect& frame) : kit::View(frame) {}
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
};

class ZDStyleBox : public kit::View {
public:
    // Puts the tray behind whatever subviews follow.
    explicit ZDStyleBox(const draw::Rect& frame);
    ZDStyleBoxBackground* background() const { return background_; }
    bool isFlipped() const override { return true; }

private:
    ZDStyleBoxBackground* background_ = nullptr;
};
