#pragma once
// kit::Matrix: a control of button cells in rows and columns (a group of
// radio buttons, a column of check boxes, a grid of image buttons).
//
// Cells. Each ButtonCell is a radio button, check box (Switch), push button
// or image button, with a title, an image (a draw::Image or a registry image
// name), a tag, a state (Off, On, Mixed when allowed), its own optional
// target and action, and an enabled flag. The matrix owns its cells; rows and
// columns are made as copies of the prototype cell.
//
// Modes (setMode):
//   Radio      exactly one cell is on (none only with allowsEmptySelection);
//              a click turns the clicked cell on and the others off.
//   Highlight  a click moves the clicked cell to its next state (a check box
//              toggles, a cell that allows the mixed state goes On -> Off ->
//              Mixed -> On), the cell shown pressed while the button is down.
//   Track      as Highlight, without showing the cell pressed.
//   List       the cells are the items of a selection: a click selects one
//              cell, Shift extends the selection as a rectangle from the
//              anchor, Command adds or removes one cell; dragging extends.
// A click sends the clicked cell's action to its target when the cell has an
// action, else the matrix's own action and target; the matrix is the sender
// and selectedCell() answers the clicked cell.
//
// Keyboard (when the matrix is the first responder): the arrow keys move the
// key cell to the next enabled cell in that direction (in radio mode they
// move the selection with it and send the action); Space clicks the key cell.
//
// Geometry: the matrix is flipped (row 0 at the top). Cell (row, column)
// lies at (column * (width + spacing.width), row * (height + spacing.height))
// of cellSize() and intercellSpacing(); sizeToCells() makes the frame fit.

#include <memory>
#include <string>
#include <vector>

#include "kit/Accessibility.h"
#include "kit/Button.h"  // ButtonType, ImagePosition
#include "kit/Control.h"

namespace draw {
class Image;
}

namespace kit {

enum class MatrixMode { Radio = 0, Highlight = 1, List = 2, Track = 3 };

class ButtonCell {
public:
    explicit ButtonCell(std::string title = {}, ButtonType type = ButtonType::MomentaryPushIn);
    // Image-only cells: a picture, or a registry image by name.
    static std::shared_ptr<ButtonCell> imageCell(std::shared_ptr<const draw::Image> image);
    static std::shared_ptr<ButtonCell> imageCell(std::string imageName);
    std::shared_ptr<ButtonCell> copy() const { return std::make_shared<ButtonCell>(*this); }

    ButtonType buttonType() const { return type_; }
    void setButtonType(ButtonType t) { type_ = t; }
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    std::shared_ptr<const draw::Image> image() const { return image_; }
    void setImage(std::shared_ptr<const draw::Image> image) { image_ = std::move(image); }
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }
    ImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ImagePosition p) { imagePosition_ = p; }
    bool hasImage() const { return image_ || !imageName_.empty(); }

    ControlState state() const { return state_; }
    // Mixed is refused (taken as On) unless the cell allows it.
    void setState(ControlState s);
    bool allowsMixedState() const { return allowsMixed_; }
    void setAllowsMixedState(bool on) { allowsMixed_ = on; }
    // The state a click moves to (as kit::Button's nextState).
    ControlState nextState() const;

    long tag() const { return tag_; }
    void setTag(long t) { tag_ = t; }
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }  // non-owning; null: the matrix's
    Selector action() const { return action_; }
    void setAction(Selector a) { action_ = a; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    // A transparent cell keeps its place in the matrix but draws nothing,
    // takes no clicks and is not offered to the desktop's accessibility.
    bool isTransparent() const { return transparent_; }
    void setTransparent(bool on) { transparent_ = on; }
    const fnd::Value& representedObject() const { return represented_; }
    void setRepresentedObject(fnd::Value v) { represented_ = std::move(v); }

private:
    ButtonType type_;
    std::string title_, imageName_;
    std::shared_ptr<const draw::Image> image_;
    ImagePosition imagePosition_ = ImagePosition::ImageLeft;
    ControlState state_ = ControlState::Off;
    bool allowsMixed_ = false, enabled_ = true, highlighted_ = false, transparent_ = false;
    long tag_ = 0;
    Responder* target_ = nullptr;
    Selector action_;
    fnd::Value represented_;
};

class Matrix : public Control, public AccessibleView {
public:
    // rows x columns copies of prototype (a push cell when null).
    Matrix(const draw::Rect& frame, MatrixMode mode, std::shared_ptr<ButtonCell> prototype, int rows, int columns);
    explicit Matrix(const draw::Rect& frame = {}) : Matrix(frame, MatrixMode::Radio, nullptr, 0, 0) {}
    ~Matrix() override;

    // ---- mode and selection rules
    MatrixMode mode() const { return mode_; }
    void setMode(MatrixMode m);
    bool allowsEmptySelection() const { return allowsEmpty_; }
    void setAllowsEmptySelection(bool on);

    // ---- cells
    const ButtonCell* prototype() const { return prototype_.get(); }
    void setPrototype(std::shared_ptr<ButtonCell> cell);
    int numberOfRows() const { return rows_; }
    int numberOfColumns() const { return columns_; }
    // Makes the matrix rows x columns, keeping the cells that still fit.
    void renewRows(int rows, int columns);
    void addRow();
    void addColumn();
    void insertRow(int row);
    void insertColumn(int column);
    void removeRow(int row);
    void removeColumn(int column);
    // The cell at (row, column); null outside the matrix.
    ButtonCell* cellAtRow(int row, int column) const;
    // Replaces the cell at (row, column).
    void putCell(std::shared_ptr<ButtonCell> cell, int row, int column);
    // All cells, row by row.
    std::vector<ButtonCell*> cells() const;
    ButtonCell* cellWithTag(long tag) const;
    // Where a cell is; false when it is not one of this matrix's.
    bool getRow(int& row, int& column, const ButtonCell* cell) const;
    // The cell under a point of the matrix's coordinates: false outside every
    // cell (in the spacing, or outside the matrix), row and column then -1.
    bool getRow(int& row, int& column, draw::Point point) const;

    // ---- selection
    ButtonCell* selectedCell() const { return cellAtRow(selRow_, selColumn_); }
    int selectedRow() const { return selectedCell() ? selRow_ : -1; }
    int selectedColumn() const { return selectedCell() ? selColumn_ : -1; }
    // The cells that are on (radio and list modes: the selection).
    std::vector<ButtonCell*> selectedCells() const;
    // Selects the cell (radio: turns the others off; list: the only one
    // selected); (-1, -1) deselects as deselectAllCells does.
    void selectCellAtRow(int row, int column);
    // Selects the cell with the tag; false when there is none.
    bool selectCellWithTag(long tag);
    // Radio mode without empty selection keeps its selected cell.
    void deselectAllCells();
    void deselectSelectedCell() { deselectAllCells(); }
    // List mode: every cell selected.
    void selectAll(Object* sender = nullptr);
    void setState(ControlState state, int row, int column);
    using Control::setState;

    // ---- the key cell (keyboard)
    ButtonCell* keyCell() const { return cellAtRow(keyRow_, keyColumn_); }
    void setKeyCell(int row, int column);

    // ---- geometry
    draw::Size cellSize() const { return cellSize_; }
    void setCellSize(draw::Size s);
    draw::Size intercellSpacing() const { return spacing_; }
    void setIntercellSpacing(draw::Size s);
    draw::Rect cellFrameAtRow(int row, int column) const;
    // Sets the frame's size to what the cells and spacing need.
    void sizeToCells();
    bool isFlipped() const override { return true; }

    // ---- acting
    // Sends the cell's action (or the matrix's) with the matrix as sender.
    bool sendActionForCell(ButtonCell* cell);
    // As a click on the cell would (selection or state by mode, then the action).
    void clickCellAtRow(int row, int column, unsigned modifierFlags = 0);

    fnd::Value objectValue() const override;

    // ---- events and drawing
    bool acceptsFirstResponder() const override { return isEnabled(); }
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;
    void keyDown(const Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& ctx) override;

    // The desktop sees the cells as the matrix's children (radio buttons,
    // check boxes or buttons by mode and kind; the items of a list in list
    // mode); pressing one acts as a click on it.
    AccessibilityRole accessibilityRole() const override;
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override;
    // What a cell's press does (the click); a matrix that takes clicks its
    // own way answers it in that way.
    virtual void accessibilityPressCell(int row, int column);
    // A cell's name: its title, else its tool tip (the tool tip rectangle
    // over its frame).
    std::string accessibilityTitleOfCell(int row, int column) const;

private:
    struct Index {
        int row, column;
    };
    std::shared_ptr<ButtonCell> makeCell() const;
    bool valid(int row, int column) const { return row >= 0 && row < rows_ && column >= 0 && column < columns_; }
    std::shared_ptr<ButtonCell>& at(int row, int column) { return cells_[std::size_t(row * columns_ + column)]; }
    void setSelection(int row, int column);
    void ensureRadioSelection();
    void listSelect(int row, int column, unsigned modifierFlags, bool dragging);
    void moveKey(int dRow, int dColumn);
    void drawCell(draw::Context& ctx, const ButtonCell& cell, const draw::Rect& frame, bool isKey) const;
    void changed() { setNeedsDisplay(true); }

    MatrixMode mode_;
    bool allowsEmpty_ = false;
    std::shared_ptr<ButtonCell> prototype_;
    int rows_ = 0, columns_ = 0;
    std::vector<std::shared_ptr<ButtonCell>> cells_;  // row by row
    int selRow_ = -1, selColumn_ = -1;
    int keyRow_ = -1, keyColumn_ = -1;
    int anchorRow_ = -1, anchorColumn_ = -1;   // list mode: where a Shift range starts
    std::vector<bool> listBase_;               // list mode: the selection before a drag
    draw::Size cellSize_{100, 20};
    draw::Size spacing_{1, 1};
};

}  // namespace kit
