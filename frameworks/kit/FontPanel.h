#pragma once
// kit::FontPanel: the floating font panel of the shared font manager. It
// shows the manager's selected font and attributes and offers:
//
//   collection   all fonts, or fixed-width fonts only (the family list)
//   family       the installed families of the collection
//   face         the faces of the family
//   size         a size field and a list of common sizes
//   effects      underline, strike-through, text colour, document colour
//                and shadow
//
// Which parts show follows the mode mask (FontPanelModeMask) that the
// responder chain asks for; a part outside the mask is hidden and sends
// nothing. Every change the user makes goes to the font manager, which
// sends changeFont: or changeAttributes: along the responder chain.
//
// The panel floats above the document windows and never becomes the main
// window, so the chain it sends along is the main window's.

#include <string>
#include <vector>

#include "kit/Window.h"

namespace kit {

class Button;
class ColorWell;
class FontManager;
class PopUpButton;
class TextField;

class FontPanel : public Window {
public:
    explicit FontPanel(FontManager& manager);
    ~FontPanel() override;

    bool canBecomeMainWindow() const override { return false; }

    // The mode mask in effect; the parts outside it are hidden.
    unsigned mode() const { return mode_; }
    void setMode(unsigned mask);
    // Whether the part of the mask shows (FontPanelModeMask bits).
    bool showsPart(unsigned part) const;

    // Shows the manager's selected font and attributes.
    void reloadFromManager();
    // Brings the panel to the front as a floating utility window.
    void orderFrontPanel();

    // The sizes the size list offers.
    static const std::vector<double>& standardSizes();
    // The families the collection lists (index 0 all, 1 fixed width).
    static std::vector<std::string> familiesOfCollection(long collection);

    // ---- the controls (for tests and the screenshot)
    PopUpButton& collectionPopUp() const { return *collection_; }
    PopUpButton& familyPopUp() const { return *family_; }
    PopUpButton& facePopUp() const { return *face_; }
    TextField& sizeField() const { return *size_; }
    PopUpButton& sizePopUp() const { return *sizeList_; }
    Button& underlineButton() const { return *underline_; }
    Button& strikethroughButton() const { return *strike_; }
    ColorWell& textColorWell() const { return *textColor_; }
    ColorWell& documentColorWell() const { return *documentColor_; }
    Button& shadowButton() const { return *shadow_; }
    TextField& previewField() const { return *preview_; }

    // ---- actions of the controls
    void collectionChosen(Object* sender);
    void familyChosen(Object* sender);
    void faceChosen(Object* sender);
    void sizeEntered(Object* sender);
    void sizeChosen(Object* sender);
    void underlineClicked(Object* sender);
    void strikethroughClicked(Object* sender);
    void textColorChosen(Object* sender);
    void documentColorChosen(Object* sender);
    void shadowClicked(Object* sender);
    const ActionTable& actionTable() const override;

private:
    void fillFamilies();
    void fillFaces(const std::string& family);
    void layoutParts();
    void showPreview();

    FontManager& manager_;
    unsigned mode_;
    std::vector<std::string> families_;
    std::vector<std::string> faceNames_;  // PostScript names, in the face list's order
    bool reloading_ = false;
    View* fontBox_ = nullptr;
    TextField* collectionLabel_ = nullptr;
    TextField* familyLabel_ = nullptr;
    TextField* faceLabel_ = nullptr;
    TextField* sizeLabel_ = nullptr;
    TextField* textColorLabel_ = nullptr;
    TextField* documentColorLabel_ = nullptr;
    PopUpButton* collection_ = nullptr;
    PopUpButton* family_ = nullptr;
    PopUpButton* face_ = nullptr;
    TextField* size_ = nullptr;
    PopUpButton* sizeList_ = nullptr;
    Button* underline_ = nullptr;
    Button* strike_ = nullptr;
    ColorWell* textColor_ = nullptr;
    ColorWell* documentColor_ = nullptr;
    Button* shadow_ = nullptr;
    TextField* preview_ = nullptr;
};

}  // namespace kit
