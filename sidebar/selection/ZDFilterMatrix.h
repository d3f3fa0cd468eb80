#pragma once
// ZDFilterMatrix: a matrix of toggle cells (the Selection view's style
// filter) with three gestures beyond a plain click: Shift-click extends a run
// of cells to the nearest cell already in the other state, Command-click
// flips one cell, and a press dragged more than 3 points paints every cell of
// the rectangle between the pressed cell and the one under the mouse with
// the pressed cell's new state (cells outside it get their earlier states
// back). The action is sent once per gesture.
//
// ZDCanvasPopupController: drives a pop-up button that chooses its window's
// current canvas: closed, it shows the current canvas's title; each time it
// opens it lists the document's canvases (entry i is canvas i, also when
// titles repeat) and marks the current one.

#include <functional>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "kit/Matrix.h"
#include "kit/Menu.h"

namespace kit {
class PopUpButton;
}
class ZDDocumentWindow;

class ZDFilterMatrix : public kit::Matrix {
public:
    explicit ZDFilterMatrix(const draw::Rect& frame = {});
    ~ZDFilterMatrix() override;

    using kit::Matrix::getRow;
    // The cell under a point (matrix coordinates): a point on the line
    // between two cells belongs to the earlier one, a point outside the
    // matrix to the nearest edge cell. Always true for a matrix with cells.
    bool getRow(int& row, int& column, draw::Point point) const;
    void mouseDown(const kit::Event& e) override;

private:
    void applyShiftRun(int index, std::vector<kit::ControlState>& saved, kit::ControlState s);
    fnd::ObserverToken colorsToken_;
};

class ZDCanvasPopupController : public kit::Responder, private kit::MenuDelegate {
public:
    // popUp is the driven button (non-owning, must outlive the controller);
    // documentWindow answers the document window the button works on (null
    // while there is none).
    ZDCanvasPopupController(kit::PopUpButton* popUp, std::function<ZDDocumentWindow*()> documentWindow);
    ~ZDCanvasPopupController();

    // The button's action: makes the canvas of the chosen entry current.
    void popUpAction(kit::Object* sender = nullptr);
    const kit::ActionTable& actionTable() const override;
    void setPopUpTitle(const std::string& title);
    const std::string& lastString() const { return lastString_; }
    bool hasLastString() const { return hasLast_; }
    // After a selection or document change: shows the current canvas's title.
    void documentChanged();
    // Before the menu opens: one entry per canvas, the current one chosen.
    void willPopUp();

private:
    void menuNeedsUpdate(kit::Menu&) override { willPopUp(); }
    kit::PopUpButton* popUp_;
    std::function<ZDDocumentWindow*()> documentWindow_;
    std::string lastString_;
    bool hasLast_ = false;
    fnd::ObserverToken selectionToken_, documentToken_;
};
