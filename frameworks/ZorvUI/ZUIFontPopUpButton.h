#pragma once
// ZUIFontPopUpButton: a pop-up button of font families. The menu lists,
// under a title the delegate gives, the families used in the document
// (the delegate's), then a separator and every installed family (through
// fontconfig). The selected families are the caller's: one family shows as
// the selected item, none or several show no item. A selected family that
// is not installed is listed first under its stored name, so the button
// shows what the text names even when it draws in a fallback.
//
// Choosing a family calls the families handler with a one-element list
// (the caller's binding of the selected family names).

#include <functional>
#include <string>
#include <vector>

#include "kit/PopUpButton.h"

// A font the document uses: a face of a family.
struct ZUIFontDescriptor {
    std::string family;
    std::string postScriptName;
    std::string faceName;
    bool regular = false;  // the family's plain face (regular weight, upright)
    bool operator==(const ZUIFontDescriptor&) const = default;
    bool operator<(const ZUIFontDescriptor& o) const {
        return family != o.family ? family < o.family : postScriptName < o.postScriptName;
    }
    // "Family Face"; the family alone for its plain face.
    std::string title() const;
};

class ZUIFontPopUpButtonDelegate {
public:
    virtual ~ZUIFontPopUpButtonDelegate() = default;
    virtual std::string documentFontsTitle() = 0;
    // The family names of the fonts the document uses.
    virtual std::vector<std::string> documentFontFamilies() = 0;
    // The fonts (faces) the document uses; when there are any the document's
    // section lists these instead of the families.
    virtual std::vector<ZUIFontDescriptor> documentFontDescriptors() { return {}; }
};

class ZUIFontPopUpButton : public kit::PopUpButton {
public:
    explicit ZUIFontPopUpButton(const draw::Rect& frame = {});

    ZUIFontPopUpButtonDelegate* delegate() const { return delegate_; }
    void setDelegate(ZUIFontPopUpButtonDelegate* d) { delegate_ = d; }  // non-owning

    const std::vector<std::string>& selectedFontFamilyNames() const { return selected_; }
    void setSelectedFontFamilyNames(std::vector<std::string> names);
    // Called when the user chooses a family.
    void setFamiliesHandler(std::function<void(const std::vector<std::string>&)> handler) {
        handler_ = std::move(handler);
    }

    // Called when the user chooses one of the document's fonts (falls back
    // to the families handler with its family when not set).
    void setFontHandler(std::function<void(const ZUIFontDescriptor&)> handler) { fontHandler_ = std::move(handler); }
    // The tag of the items of the document's fonts.
    static constexpr long DocumentFontTag = -31;

    // Fills the menu again (the document's families may have changed).
    void rebuildMenu();
    // The installed families (cached once per process).
    static const std::vector<std::string>& installedFamilies();

    void chooseItemAtIndex(long index) override;
    void mouseDown(const kit::Event& e) override;

private:
    ZUIFontPopUpButtonDelegate* delegate_ = nullptr;
    std::vector<std::string> selected_;
    std::function<void(const std::vector<std::string>&)> handler_;
    std::function<void(const ZUIFontDescriptor&)> fontHandler_;
    std::vector<ZUIFontDescriptor> documentFonts_;
};
