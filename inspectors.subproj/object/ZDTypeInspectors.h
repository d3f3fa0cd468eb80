#pragma once
// The type inspectors: the font pane (family, face, size, colour, kerning,
// character and line spacing) and the text pane (alignment, placement,
// flow, wrapping, padding, the text area's position and size, rotation).
// Both show the group's solid text graphics (filter 6) and change the
// unlocked ones; text-level changes go to the text being edited on the
// canvas when there is one, else to the text of every editable graphic.
// Their bodies are the nibs "TypeFont-6"/"TypeFont-Ruler" and
// "TypeText-6"/"TypeText-Ruler", built in ZDTypeInspectorNibs.cpp.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZorvUI/ZUIFontPopUpButton.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "foundation/ObserverToken.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Responder.h"
#include "kit/View.h"

class TextArea;
class ZDTextField;
namespace fnd {
class UndoManager;
}
class ZUIColorWellPopUpButton;
namespace kit {
class Button;
class ComboBox;
class PopUpButton;
class SegmentedControl;
class Slider;
class TextField;
}  // namespace kit

class ZDITypeAbstract : public ZDDisclosableInspector, public kit::Responder {
public:
    explicit ZDITypeAbstract(const fnd::Value& dictionary);

    bool skipIfNotEnabled() const override { return selectedTextAreas().empty(); }
    // The edited text area while the main window's first responder is the
    // canvas text editor; else the editable text of every editable graphic.
    std::vector<TextArea*> selectedTextAreas() const;
    // Whether text is being edited on the canvas (in the main window).
    static bool isEditingTextOnCanvas();
    void update() override { setInspectingSolidGraphics(editableGraphics()); }

    const std::vector<std::shared_ptr<Graphic>>& inspectingSolidGraphics() const { return inspecting_; }
    void setInspectingSolidGraphics(std::vector<std::shared_ptr<Graphic>> graphics) { inspecting_ = std::move(graphics); }

protected:
    // Runs change on every text area as one step named from UndoStrings
    // (no name when the first area's graphic has no undo manager).
    bool applyToTextAreas(const std::vector<TextArea*>& texts, const std::function<void(TextArea&, fnd::UndoManager*)>& change,
                          const std::string& undoKey, kit::Control* control);

private:
    std::vector<std::shared_ptr<Graphic>> inspecting_;
};

class ZDITypeFont final : public ZDITypeAbstract, public ZUIFontPopUpButtonDelegate {
public:
    explicit ZDITypeFont(const fnd::Value& dictionary);
    ~ZDITypeFont() override;

    std::string displayName() const override;
    std::string nibName() const override { return "TypeFont-6"; }
    std::string horizontalNibName() const override { return "TypeFont-Ruler"; }
    void awakeFromNib();
    void update() override;
    const kit::ActionTable& actionTable() const override;

    // ---- outlets (the nib connects them)
    ZUIColorWellPopUpButton* fontColorWell = nullptr;
    kit::PopUpButton* fontFacePopUp = nullptr;
    ZUIFontPopUpButton* fontFamilyPopUp = nullptr;
    kit::Button* fontPanelButton = nullptr;
    // An editable list of the sizes in fontSizes().
    kit::ComboBox* fontSizeTextField = nullptr;
    kit::Button* characterKerningCheckbox = nullptr;
    kit::Button* characterSpacingTitle = nullptr;
    ZDTextField* characterSpacingTextField = nullptr;
    kit::Button* interlineSpacingButton = nullptr;
    ZDTextField* interLineSpacingTextField = nullptr;

    static const std::vector<std::string>& fontSizes();
    // Points accepted by the size field.
    static constexpr double MinimumFontSize = 1, MaximumFontSize = 1638;

    // The selected text's families (the family pop-up's binding).
    std::vector<std::string> fontFamilies() const;
    void setFontFamilies(const std::vector<std::string>& families);
    // ZUIFontPopUpButtonDelegate
    std::string documentFontsTitle() override;
    // Every face used in the text of the canvas's shapes (the text being
    // edited where there is an editor); a run without a font ends a text.
    std::vector<ZUIFontDescriptor> documentFontDescriptors() override;
    // One of the canvas's fonts chosen: the family and face, "Set Font".
    void setDocumentFont(const ZUIFontDescriptor& font);
    std::vector<std::string> documentFontFamilies() override;

    // The font update found (the font commands ask for it and convert it).
    const std::optional<draw::Font>& selectedFont() const { return selectedFont_; }
    draw::Font convertFont(const draw::Font& font) const;

    // Fills the face pop-up with the faces of the font's family; answers the
    // title of the font's own face ("" when none or ambiguous).
    std::string buildFacePopupFromFont(const std::optional<draw::Font>& font);
    void updateFontColor();
    // Shows the text colour, as the accent colour it looks like when there is one.
    void showTextColor(const draw::Color& color);
    void updateKerning();
    void updateInterLineSpacing();

    // ---- actions
    void fontFacePopUpAction(kit::Object* sender);
    void fontSizeAction(kit::Object* sender);
    void fontColorWellAction(kit::Object* sender);
    void characterKerningAction(kit::Object* sender);
    void characterSpacingAction(kit::Object* sender);
    void interLineSpacingAction(kit::Object* sender);
    void orderFrontFontPanel(kit::Object* sender);

private:
    std::optional<draw::Font> currentFontForFacePopUp_;
    std::optional<std::string> currentTitleForFacePopUp_;
    std::optional<draw::Font> selectedFont_;
    bool lockFamily_ = false, lockFace_ = false, lockSize_ = false;
    // The last update found no text to inspect (and none being edited): the
    // line spacing has no value to show, whatever the font record holds.
    bool inspectsNoText_ = true;
    std::vector<fnd::ObserverToken> observers_;
};

class ZDITypeText final : public ZDITypeAbstract {
public:
    explicit ZDITypeText(const fnd::Value& dictionary);
    ~ZDITypeText() override;

    std::string displayName() const override;
    std::string nibName() const override { return "TypeText-6"; }
    std::string horizontalNibName() const override { return "TypeText-Ruler"; }
    void awakeFromNib();
    void update() override;
    void updateFlow();
    void updateAlignment();
    const kit::ActionTable& actionTable() const override;
    fnd::UndoManager* undoManager() const;

    // Segment i of the flow control holds flow FlowForSegment[i].
    static constexpr int FlowForSegment[5] = {4, 0, 1, 2, 3};

    // ---- outlets
    kit::SegmentedControl* textPlacementMatrix = nullptr;
    kit::SegmentedControl* textAlignmentMatrix = nullptr;
    kit::SegmentedControl* textFlowMatrix = nullptr;
    kit::Button* textWrapButton = nullptr;
    ZDTextField* verticalPaddingTextField = nullptr;
    ZDTextField* horizontalPaddingTextField = nullptr;
    kit::Button* verticalButton = nullptr;
    kit::Button* horizontalButton = nullptr;
    kit::Button* xTitleButton = nullptr;
    kit::Button* yTitleButton = nullptr;
    kit::Button* widthTitleButton = nullptr;
    kit::Button* heightTitleButton = nullptr;
    ZDTextField* xTextField = nullptr;
    ZDTextField* yTextField = nullptr;
    ZDTextField* widthTextField = nullptr;
    ZDTextField* heightTextField = nullptr;
    kit::Button* useDefaultsButton = nullptr;
    ZDTextField* rotationTextField = nullptr;
    kit::Slider* rotationSlider = nullptr;
    kit::Button* relativeButton = nullptr;
    kit::Button* absoluteButton = nullptr;
    kit::TextField* marginLabel = nullptr;

    // ---- actions
    void setTextAlignmentAction(kit::Object* sender);
    void setTextPlacementAction(kit::Object* sender);
    void autosizingAction(kit::Object* sender);
    void wrapAction(kit::Object* sender);
    void horizontalPaddingAction(kit::Object* sender);
    void verticalPaddingAction(kit::Object* sender);
    void xTextFieldAction(kit::Object* sender);
    void yTextFieldAction(kit::Object* sender);
    void widthTextFieldAction(kit::Object* sender);
    void heightTextFieldAction(kit::Object* sender);
    void useDefaultsAction(kit::Object* sender);
    void rotationAction(kit::Object* sender);
    void relativeAction(kit::Object* sender);

    // The alignment and placement segments' pictures, in the appearance's ink.
    void showSegmentPictures();

private:
    void positionAction(kit::Object* sender, int coordinate);
    fnd::ObserverToken alignmentObserver_;
    fnd::ObserverToken appearanceObserver_;
};

// Registers the nib factories of the type panes (ZDTypeInspectorNibs.cpp).
// The separator lines of the text pane's layout: a vertical line one point
// wide along the view's left edge, the view's full height, in the
// separator colour (which follows the appearance).
class ZDTypeTextSeparator : public kit::View {
public:
    using kit::View::View;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    static const draw::Color& lineColor();
};

void registerTypeInspectorNibs();
// Gives the text pane's alignment segments (left, centre, right, justified)
// and placement segments (top, middle, bottom) their pictures: template
// drawings tinted with the control text colour, at twice the points.
void setTextSegmentPictures(kit::SegmentedControl* alignment, kit::SegmentedControl* placement);
