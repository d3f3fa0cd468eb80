/*
 * Shows the document's save format in a pop-up and changes it when another item is picked. A
 * format is handled as a tag from 0 to 4: formatTagOf derives it from the document's file type and
 * compression flag, and a table in the pop-up's action turns it back into those two settings. A
 * choice goes to the installed changer if there is one, otherwise the pane sets the values itself
 * with undo. Either way update runs afterwards, validating the items again and selecting the tag
 * the document then has.
 */
#include "inspectors.subproj/canvas/ZDIDocumentFormat.h"

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/NativeFormat.h"
#include "ZorvInspector/ZIInspector.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"

namespace {
// One changer shared by all panes, built on first use, so it can be installed before any pane
// exists. It stays empty until setFormatChanger is called, and an empty one selects the pane's own
// path.
ZDIDocumentFormat::FormatChanger& changer() {
    static ZDIDocumentFormat::FormatChanger c;
    return c;
}

// Sets the file type and compression with undo (both restored by one undo).
void setFormatSettings(GraphDocument& doc, int type, bool compressed, fnd::UndoManager* um) {
    const int oldType = doc.preferredFileType();
    const bool oldCompressed = doc.saveCompressed();
    // Nothing changed means no undo step is registered.
    if (oldType == type && oldCompressed == compressed) return;
    doc.setPreferredFileType(type);
    doc.setSaveCompressed(compressed);
    if (um) {
        std::weak_ptr<kit::Document> weak = doc.shared_from_this();
        // The undo calls this same function with the old pair, which registers the opposite change
        // in turn and so gives redo. The document is held weakly, so a registered undo neither
        // keeps it alive nor touches it once it is gone.
        um->registerUndo(&doc, [weak, oldType, oldCompressed, um] {
            auto held = weak.lock();
            if (auto* d = dynamic_cast<GraphDocument*>(held.get())) setFormatSettings(*d, oldType, oldCompressed, um);
        });
    }
}
}  // namespace

// The target of the pop-up's items: decides which items are offered.
class ZDIDocumentFormat::Validator : public kit::Responder {
public:
    explicit Validator(ZDIDocumentFormat& pane) : pane_(pane) {}
    // Does nothing on purpose: the change is made by the pop-up's own action, and this one gives
    // the items a target that validates them.
    void chosen(kit::Object*) {}
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable t = kit::ActionTable::of<Validator>(
            kit::Responder::actionTable(), {{"documentFormatItem:", &Validator::chosen}});
        return t;
    }
    bool validateMenuItem(kit::MenuItem& item) override { return pane_.validateMenuItem(item); }

private:
    ZDIDocumentFormat& pane_;
};

ZDIDocumentFormat::ZDIDocumentFormat(const fnd::Value& d)
    : ZDDisclosableInspector(d), validator_(std::make_unique<Validator>(*this)) {
    setInspectorType(DocumentPane);
}
// Defined here because the unique_ptr member needs the complete Validator, which the header only
// declares.
ZDIDocumentFormat::~ZDIDocumentFormat() = default;

void ZDIDocumentFormat::setFormatChanger(FormatChanger c) { changer() = std::move(c); }

void ZDIDocumentFormat::registerPane() {
    ZIInspector::registerInspectorClass("ZDIDocumentFormat",
                                        [](const fnd::Value& d) { return std::make_shared<ZDIDocumentFormat>(d); });
    registerNib("DocumentFormat-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDIDocumentFormat*>(&owner);
        return pane ? pane->makeBody() : nullptr;
    });
}

std::unique_ptr<kit::View> ZDIDocumentFormat::makeBody() {
    auto v = zdpane::body(40);
    zdpane::label(*v, {12, 10, 90, 20}, fnd::localizedString("Save as:"));
    preferredOutputPopup = v->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{100, 8, 186, 24}));
    // The order is the tag order, since the loop uses the index as the tag.
    const char* titles[] = {"Flat File", "Compressed Flat File", "Package", "Single Zipped File", "Compressed Package"};
    for (int tag = 0; tag < 5; ++tag) {
        preferredOutputPopup->addItemWithTitle(fnd::localizedString(titles[tag]));
        kit::MenuItem* item = preferredOutputPopup->lastItem();
        item->setTag(tag);
        item->setTarget(validator_.get());
        item->setAction("documentFormatItem:");
    }
    actions_.wire(preferredOutputPopup,
                  "preferredOutputPopUpAction:", [this](kit::Object* s) { preferredOutputPopUpAction(s); });
    return v;
}

GraphDocument* ZDIDocumentFormat::graphDocument() const { return zdpane::document(*this); }

// Compression counts for packages and single files but not for the zipped type: a compressed
// package gives 4, a zipped file gives 3 whatever the flag. An unknown type also gives 3.
int ZDIDocumentFormat::formatTagOf(const GraphDocument& doc) {
    switch (doc.preferredFileType()) {
        case NativeFileTypePackage:
            return doc.saveCompressed() ? 4 : 2;
        case NativeFileTypeZippedSingleFile:
            return 3;
        case NativeFileTypeSingleFile:
            return doc.saveCompressed() ? 1 : 0;
        default:
            return 3;
    }
}

int ZDIDocumentFormat::documentFormatForPreferredFileType() const {
    const GraphDocument* doc = graphDocument();
    return doc ? formatTagOf(*doc) : 3;
}

void ZDIDocumentFormat::update() {
    if (!preferredOutputPopup) return;
    GraphDocument* doc = graphDocument();
    preferredOutputPopup->setEnabled(doc && !zdpane::isReadOnly(doc));
    if (!doc) return;
    const int tag = documentFormatForPreferredFileType();
    // Validation also hides items and sets their marks, so it runs here to match the document's
    // present format before the selection.
    for (std::size_t i = 0; i < preferredOutputPopup->numberOfItems(); ++i)
        if (kit::MenuItem* item = preferredOutputPopup->itemAtIndex(long(i))) item->setEnabled(validateMenuItem(*item));
    preferredOutputPopup->selectItemWithTag(tag);
}

void ZDIDocumentFormat::preferredOutputPopUpAction(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    GraphDocument* doc = graphDocument();
    kit::MenuItem* item = preferredOutputPopup ? preferredOutputPopup->selectedItem() : nullptr;
    if (!doc || !item || zdpane::isReadOnly(doc)) return;
    const long tag = item->tag();
    // Picking the current format changes nothing. The range test also guards the index into the
    // table below.
    if (tag < 0 || tag > 4 || tag == documentFormatForPreferredFileType()) return;
    if (changer()) {
        // The program's road changes the format in a later turn, or refuses
        // (the old file could not be kept): the turn after it, the pop-up
        // shows the format the document has then.
        changer()(*doc, int(tag));
        // The pane may be destroyed before the next turn; alive_ goes with it, the weak pointer
        // then fails to lock, and this is not used.
        fnd::RunLoop::main().performOnNextTurn([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) update();
        });
        return;
    }
    // Indexed by tag and the inverse of formatTagOf: tag 4 sets package with compression, which
    // reads back as 4.
    static const struct {
        int type;
        bool compressed;
    } formats[] = {{NativeFileTypeSingleFile, false},
                   {NativeFileTypeSingleFile, true},
                   {NativeFileTypePackage, false},
                   {NativeFileTypeZippedSingleFile, false},
                   {NativeFileTypePackage, true}};
    fnd::UndoManager* um = doc->undoManager();
    if (um) um->beginUndoGrouping();
    setFormatSettings(*doc, formats[tag].type, formats[tag].compressed, um);
    if (um) {
        um->endUndoGrouping();
        um->setActionName(undoString("Change File Format"));
    }
    update();
}

// Tags 0 to 2 are visible and enabled only while current. For a document at tag 1, items 1, 3 and
// 4 are offered; after a change to 3, item 1 is hidden too, so the pop-up offers no way back
// except through undo.
bool ZDIDocumentFormat::validateMenuItem(kit::MenuItem& item) {
    GraphDocument* doc = graphDocument();
    const long tag = item.tag();
    if (!doc) return false;
    const int current = documentFormatForPreferredFileType();
    switch (tag) {
        case 0:
        case 1:
        case 2:
            item.setHidden(tag != current);
            item.setState(tag == current ? kit::ControlState::On : kit::ControlState::Off);
            return tag == current;
        case 3:
        case 4:
            item.setState(tag == current ? kit::ControlState::On : kit::ControlState::Off);
            return true;
        default:
            fnd::logf("NOTREACHED: document format item with tag %ld", tag);
            return false;
    }
}
