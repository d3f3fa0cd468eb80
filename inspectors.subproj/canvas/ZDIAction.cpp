/*
 * Shows and edits the action attached to the inspected graphics: a web address, file, script,
 * jump, layer change or plug-in action. update() carries data from the graphics to the controls:
 * it compares their links, picks a tab and fills it. The other way, controls call handlers through
 * actions_ or delegate calls, the handlers build a link from the control values, and setLink()
 * writes it to the editable graphics as a named undo step. currentlySwappingTabs_ marks changes
 * the pane makes to its own controls, so that they are not taken for user edits, while
 * scriptTyping_ and hasAssignedScript_ track whether the script text is the user's or the stored
 * one. makeView() has to run before the handlers, since they use the control pointers it sets.
 */
#include "inspectors.subproj/canvas/ZDIAction.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>

#include "AppleScript/javascript/ZDApplication.h"
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/ZDActionTextView.h"
#include "inspectors.subproj/controls/ZDURLFormatter.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "kit/Alert.h"
#include "kit/DocumentController.h"
#include "kit/Button.h"
#include "kit/DragAndDrop.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/Pasteboard.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/Slider.h"
#include "kit/Window.h"

namespace {

std::string localized(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// UTF-16 length of UTF-8 text (the text view's indexes).
std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Continuation bytes have the form 10xxxxxx and belong to a character already counted at
        // its lead byte.
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte of 0xF0 or above starts a four-byte sequence, which takes two UTF-16 units.
        // So "é" (C3 A9) counts 1, and an emoji of four bytes counts 2.
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

class FlippedDropView : public ZDActionInspectorDropView {
public:
    using ZDActionInspectorDropView::ZDActionInspectorDropView;
    bool isFlipped() const override { return true; }
};

bool sameLink(const Link* a, const Link* b) {
    // Two missing links count as the same, so graphics without an action do not make a selection
    // mixed.
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqualToLink(*b);
}

// The file a link names: a file link's, or a web link's file: address.
std::string fileOfLink(const Link& link) {
    if (link.linkType() == Link::FileLink) return link.fileReference().path();
    // A link that is neither a file link nor a file: address gives an empty path, which
    // selectLinkType() reads as having no file to carry over.
    if (link.linkType() != Link::URLLink || link.url().rfind("file://", 0) != 0) return {};
    std::string path;
    const std::string& url = link.url();
    for (std::size_t i = 7; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            path.push_back(static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            path.push_back(url[i]);
        }
    }
    return path;
}

void addItem(kit::PopUpButton& popup, const std::string& title, long tag) {
    popup.addItemWithTitle(title);
    // The tag identifies the choice, so the code can select and read items without depending on
    // the localized title or the order.
    popup.lastItem()->setTag(tag);
}

}  // namespace

// The names registered here must match, letter for letter, the ones makeView() and
// viewForTableColumn() give to their controls. The handlers use control pointers without testing
// them, which works because the controls that send these actions exist only once makeView() has
// run.
ZDIAction::ZDIAction(const fnd::Value& dictionary) : ZDDisclosableInspector(dictionary) {
    actions_.addAction("selectLinkType:", [this](kit::Object*) {
        if (const kit::MenuItem* item = typePopup_->selectedItem()) selectLinkType(int(item->tag()));
    });
    actions_.addAction("urlTextFieldAction:", [this](kit::Object*) { urlTextFieldAction(); });
    actions_.addAction("followLink:", [this](kit::Object*) { followLink(); });
    actions_.addAction("chooseFile:", [this](kit::Object*) { chooseFile(); });
    actions_.addAction("checkScript:", [this](kit::Object*) { checkScript(); });
    actions_.addAction("runScript:", [this](kit::Object*) { runScript(); });
    actions_.addAction("selectModel:", [this](kit::Object*) { selectModel(modelPopup_->indexOfSelectedItem()); });
    actions_.addAction("setJumpType:", [this](kit::Object*) {
        if (const kit::MenuItem* item = jumpPopup_->selectedItem()) setJumpType(int(item->tag()));
    });
    actions_.addAction("changeZoom:", [this](kit::Object*) { changeZoom(zoomSlider_->doubleValue()); });
    actions_.addAction("choosePlugin:", [this](kit::Object*) { choosePlugin(pluginPopup_->indexOfSelectedItem()); });
    actions_.addAction("chooseAction:", [this](kit::Object*) { chooseAction(actionPopup_->indexOfSelectedItem()); });
    actions_.addAction("selectLayerActionItemType:", [this](kit::Object* sender) {
        auto* popup = dynamic_cast<kit::PopUpButton*>(sender);
        if (!popup || !popup->selectedItem()) return;
        // The pop-ups in the layer table share this one action: the tag of the pop-up carries the
        // row and the tag of its selected item carries the layer action.
        selectLayerActionItemType(long(popup->tag()), int(popup->selectedItem()->tag()));
    });
}

ZDIAction::~ZDIAction() {
    // Views destroyed with their window are no longer ours to touch; views
    // that outlive the pane send it nothing.
    if (!isViewLoaded()) return;
    // The controls point at actions_, a member that is about to be destroyed, so their targets are
    // cleared first.
    for (kit::Control* c : subControlsForView(contentView())) c->setTarget(nullptr);
    if (source_) {
        source_->setDelegate(nullptr);
        source_->setCheckTarget(nullptr);
    }
    // Delegates and data sources are separate from targets and point at the pane itself, so they
    // are cleared one by one.
    if (urlField_) urlField_->setDelegate(nullptr);
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
    if (chooser_) chooser_->setCanvasDelegate(nullptr);
    if (dropView_) dropView_->setDropDelegate(nullptr);
}

std::string ZDIAction::displayName() const {
    const std::string label = dictionary()["label"].stringValue();
    return label.empty() ? localized("Action") : label;
}

// The folder is one value for all panes and lasts until the program ends. It is returned by
// reference so that chooseFile() can both read and replace it.
std::string& ZDIAction::lastChosenFolder() {
    static std::string folder;
    return folder;
}

// ---- the nib

std::unique_ptr<kit::View> ZDIAction::makeView(ZDIAction& pane) {
    const double W = 296;
    auto drop = std::make_unique<FlippedDropView>(draw::Rect{0, 0, W, 236});
    pane.dropView_ = drop.get();
    drop->setDropDelegate(&pane);
    kit::View& root = *drop;
    pane.clickOnLabel_ = root.addSubview(kit::TextField::labelWithString({10, 10, 70, 20}, localized("On click:")));
    auto type = std::make_unique<kit::PopUpButton>(draw::Rect{84, 8, 202, 24});
    addItem(*type, localized("No Action"), NoAction);
    addItem(*type, localized("Open a Web Address"), WebAction);
    addItem(*type, localized("Run a Script"), ScriptAction);
    addItem(*type, localized("Jump Elsewhere"), JumpAction);
    addItem(*type, localized("Show or Hide Layers"), LayersAction);
    addItem(*type, localized("Open a File"), FileAction);
    addItem(*type, localized("Run a Plug-In Action"), PlugInAction);
    type->setTarget(&pane.actions_);
    type->setAction("selectLinkType:");
    pane.typePopup_ = root.addSubview(std::move(type));

    const draw::Rect body{0, 38, W, 198};
    // The tab bodies lie on top of each other in the same rectangle and are told apart by index.
    // MixedTab has to stay the highest tab value, since this loop and the one in showTab() end at
    // it.
    for (int t = 0; t <= MixedTab; ++t) {
        pane.tabs_[t] = root.addSubview(std::make_unique<ZDPaneBodyView>(body));
        pane.tabs_[t]->setHidden(t != NoneTab);
    }
    // Address and file.
    kit::View& address = *pane.tabs_[AddressTab];
    auto field = std::make_unique<kit::TextField>(draw::Rect{10, 4, W - 20, 24});
    field->setDelegate(&pane);
    field->setTarget(&pane.actions_);
    field->setAction("urlTextFieldAction:");
    pane.urlField_ = address.addSubview(std::move(field));
    auto follow = std::make_unique<kit::Button>(draw::Rect{W - 100, 34, 90, 24}, localized("Follow"));
    follow->setTarget(&pane.actions_);
    follow->setAction("followLink:");
    pane.follow_ = address.addSubview(std::move(follow));
    auto choose = std::make_unique<kit::Button>(draw::Rect{10, 34, 110, 24}, localized("Choose File…"));
    choose->setTarget(&pane.actions_);
    choose->setAction("chooseFile:");
    pane.chooseFile_ = address.addSubview(std::move(choose));
    // Script.
    kit::View& script = *pane.tabs_[ScriptTab];
    auto editor = std::make_unique<ZDActionTextView>(draw::Rect{10, 4, W - 20, 150});
    editor->setDelegate(&pane);
    // The editor gets the same target as the Check button.
    editor->setCheckTarget(&pane.actions_);
    editor->setRichText(false);
    pane.source_ = script.addSubview(std::move(editor));
    auto check = std::make_unique<kit::Button>(draw::Rect{W - 190, 162, 85, 24}, localized("Check"));
    check->setTarget(&pane.actions_);
    check->setAction("checkScript:");
    pane.check_ = script.addSubview(std::move(check));
    auto run = std::make_unique<kit::Button>(draw::Rect{W - 95, 162, 85, 24}, localized("Run"));
    run->setTarget(&pane.actions_);
    run->setAction("runScript:");
    pane.run_ = script.addSubview(std::move(run));
    // Jump.
    kit::View& jump = *pane.tabs_[JumpTab];
    auto kind = std::make_unique<kit::PopUpButton>(draw::Rect{10, 4, 150, 24});
    addItem(*kind, localized("To a Graphic"), DocumentJump::GraphicJump);
    addItem(*kind, localized("To a Point"), DocumentJump::PointJump);
    addItem(*kind, localized("To a Zoomed Area"), DocumentJump::ZoomRectJump);
    addItem(*kind, localized("To the Previous Canvas"), DocumentJump::PreviousModelJump);
    addItem(*kind, localized("To the Next Canvas"), DocumentJump::NextModelJump);
    addItem(*kind, localized("To a Canvas"), DocumentJump::ModelJump);
    kind->setTarget(&pane.actions_);
    kind->setAction("setJumpType:");
    pane.jumpPopup_ = jump.addSubview(std::move(kind));
    auto models = std::make_unique<kit::PopUpButton>(draw::Rect{166, 4, W - 176, 24});
    models->setTarget(&pane.actions_);
    models->setAction("selectModel:");
    pane.modelPopup_ = jump.addSubview(std::move(models));
    // The canvas chooser scrolls once zoomed; the slider under it zooms.
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{10, 34, W - 20, 132});
    scroll->setHasHorizontalScroller(true);
    scroll->setHasVerticalScroller(true);
    const draw::Size content = scroll->contentSize();
    auto chooser = std::make_unique<CanvasSelectionView>(draw::Rect{{0, 0}, content});
    chooser->setCanvasDelegate(&pane);
    chooser->setAccessibilityTitle(localized("Canvas selection"));
    // The pointer is taken before the chooser is moved into the scroll view, because the
    // unique_ptr is empty afterwards.
    pane.chooser_ = chooser.get();
    scroll->setDocumentView(std::move(chooser));
    pane.chooserScroll_ = jump.addSubview(std::move(scroll));
    // The slider runs from -100 to -10. At -10, changeZoom() works with a factor of 0.1, so the
    // chooser becomes ten times as wide and as high as the visible area.
    auto zoom = std::make_unique<kit::Slider>(draw::Rect{10, 170, W - 20, 22}, -100, -100, -10);
    zoom->setToolTip(localized("Zoom"));
    zoom->setTarget(&pane.actions_);
    zoom->setAction("changeZoom:");
    pane.zoomSlider_ = jump.addSubview(std::move(zoom));
    // Layers.
    auto table = std::make_unique<kit::TableView>(draw::Rect{10, 4, W - 20, 188});
    // The identifiers "layer" and "action" decide in objectValueForTableColumn() and
    // viewForTableColumn() what a cell shows; the titles are for the user only.
    table->addTableColumn({"layer", localized("Layer"), 150, false});
    table->addTableColumn({"action", localized("Action"), 110, false});
    table->setDataSource(&pane);
    table->setDelegate(&pane);
    pane.table_ = pane.tabs_[LayersTab]->addSubview(std::move(table));
    // Plug-in.
    kit::View& plugin = *pane.tabs_[PlugInTab];
    plugin.addSubview(kit::TextField::labelWithString({10, 8, 70, 20}, localized("Plug-In:")));
    auto plugins = std::make_unique<kit::PopUpButton>(draw::Rect{84, 4, W - 94, 24});
    plugins->setTarget(&pane.actions_);
    plugins->setAction("choosePlugin:");
    pane.pluginPopup_ = plugin.addSubview(std::move(plugins));
    plugin.addSubview(kit::TextField::labelWithString({10, 38, 70, 20}, localized("Action:")));
    auto acts = std::make_unique<kit::PopUpButton>(draw::Rect{84, 34, W - 94, 24});
    acts->setTarget(&pane.actions_);
    acts->setAction("chooseAction:");
    pane.actionPopup_ = plugin.addSubview(std::move(acts));
    // Mixed.
    pane.tabs_[MixedTab]->addSubview(
        kit::TextField::labelWithString({10, 8, W - 20, 20}, localized("The selected graphics have different actions.")));
    return drop;
}

// ---- helpers

void ZDIAction::showTab(int tab) {
    // Changes only what is visible. The kind pop-up is not touched here, so callers set it
    // themselves.
    tab_ = tab;
    for (int t = 0; t <= MixedTab; ++t)
        if (tabs_[t]) tabs_[t]->setHidden(t != tab);
}

int ZDIAction::selectedLinkType() const {
    // Gives -1 before the view exists and when nothing is selected, as update() leaves it for
    // graphics with different actions.
    const kit::MenuItem* item = typePopup_ ? typePopup_->selectedItem() : nullptr;
    return item ? int(item->tag()) : -1;
}

std::shared_ptr<Graphic> ZDIAction::existingLinkGraphic() const {
    // The first editable, unlocked graphic that has a link stands for the selection when a handler
    // needs the current action.
    for (const auto& g : editableGraphics())
        if (!g->isLocked() && g->link()) return g;
    return nullptr;
}

// The order of this list matters: setModelPopupForModel() fills the pop-up in it, and
// selectModel() uses the pop-up's index to look up the canvas in it.
std::vector<ZDModel*> ZDIAction::documentModels() const {
    std::vector<ZDModel*> out;
    const ZDPortfolio* portfolio = nullptr;
    if (ZDContainingInspector* g = containingInspector()) {
        // The group's document is asked first, then the group's current canvas, then the canvas of
        // the last editable graphic. The list stays empty when none of them leads to a portfolio.
        if (GraphDocument* doc = g->graphDocument()) portfolio = doc->portfolio().get();
        if (!portfolio && g->graphModel()) portfolio = g->graphModel()->portfolio();
    }
    if (!portfolio)
        if (ZDModel* m = lastEditableModel()) portfolio = m->portfolio();
    if (portfolio)
        for (const auto& m : portfolio->models()) out.push_back(m.get());
    return out;
}

ZDModel* ZDIAction::lastEditableModel() const {
    auto graphics = editableGraphics();
    return graphics.empty() ? nullptr : graphics.back()->model();
}

void ZDIAction::setLink(const std::shared_ptr<const Link>& link, const std::string& undoName) {
    // The links this pane stores all pass through here, one call per user action. A null link
    // removes the action, and each graphic registers the change with its own undo manager.
    applyBlock([&link](Graphic& g, std::size_t, bool&) { g.setLink(link, g.undoManager()); }, undoString(undoName),
               nullptr);
}

// ---- refresh

// What the user is typing is not replaced by a refresh.
void ZDIAction::showAddress(const std::string& text) {
    if (!urlField_->isEditing()) urlField_->setStringValue(text);
}

void ZDIAction::showScript(const std::string& text) {
    // scriptTyping_ is set by the first change to the text and cleared when editing ends or a
    // check succeeds.
    if (!scriptTyping_) source_->setString(text);
}

void ZDIAction::update() {
    // A refresh can arrive before the view is built, when there is nothing to fill yet.
    if (!typePopup_) return;
    const auto& graphics = inspectedGraphics();
    // The first graphic with an action is the reference; any other action,
    // or none after it, makes the selection mixed.
    const Link* reference = nullptr;
    bool mixed = false;
    for (const auto& g : graphics) {
        const Link* link = g->link().get();
        if (!reference) {
            reference = link;
            continue;
        }
        if (!sameLink(link, reference)) {
            mixed = true;
            break;
        }
    }
    if (mixed) {
        // While this is set, urlTextFieldAction() and textDidEndEditing() return at once. Without
        // it, an edit that ends because of the changes below could be written to the graphics.
        currentlySwappingTabs_ = true;
        showAddress(ZDMultipleActionsString);
        showScript(ZDMultipleActionsString);
        urlField_->setEnabled(false);
        follow_->setEnabled(false);
        run_->setEnabled(false);
        check_->setEnabled(false);
        // Forces the script text to be shown again when a selection with one script follows;
        // otherwise the text put here for mixed actions could stay in the editor.
        hasAssignedScript_ = false;
        typePopup_->setEnabled(!editableGraphics().empty());
        typePopup_->selectItemAtIndex(-1);
        showTab(MixedTab);
        currentlySwappingTabs_ = false;
        return;
    }
    // With nothing inspected, the controls are disabled, the texts emptied and the chooser let go
    // of its canvas.
    if (graphics.empty()) {
        showTab(NoneTab);
        typePopup_->selectItemWithTag(NoAction);
        for (kit::Control* c : std::initializer_list<kit::Control*>{clickOnLabel_, urlField_, follow_, chooseFile_, run_,
                                                                     check_, typePopup_, modelPopup_, jumpPopup_})
            c->setEnabled(false);
        showAddress("");
        showScript("");
        hasAssignedScript_ = false;
        chooser_->setGraphModel(nullptr);
        return;
    }
    currentlySwappingTabs_ = true;
    const auto editableList = editableGraphics();
    const bool editable = !editableList.empty();
    typePopup_->setEnabled(editable);
    // Sets the chooser to the canvas of the last editable graphic before the tabs are filled.
    // layersForChooserModel() reads the chooser's canvas, and the jump branch replaces it when the
    // jump has a target of its own.
    setModelPopupForModel(editable ? editableList.back()->model() : nullptr);
    jumpPopup_->setEnabled(editable);
    clickOnLabel_->setEnabled(true);
    chooseFile_->setEnabled(editable);
    urlField_->setEnabled(editable);
    urlField_->setEditable(true);
    urlField_->setPlaceholderString(localized("Click to enter a URL or drag in a link to a web page"));
    auto clearScript = [this] {
        showScript("");
        hasAssignedScript_ = false;
        run_->setEnabled(false);
        check_->setEnabled(false);
    };
    const int type = reference ? reference->linkType() : -1;
    if (!reference || (type == Link::URLLink && reference->url().empty()) ||
        (type == Link::FileLink && reference->fileReference().path().empty())) {
        // No action, or one whose values did not read: shown as none.
        showTab(NoneTab);
        typePopup_->selectItemWithTag(NoAction);
        clearScript();
        showAddress("");
        follow_->setEnabled(false);
        // Prepares the layer list with no action on any layer, so that choosing layers in the kind
        // pop-up finds it ready.
        setLayersActionLink(layersForChooserModel());
    } else if (type == Link::URLLink || type == Link::FileLink) {
        clearScript();
        const bool file = type == Link::FileLink;
        showAddress(file ? reference->fileReference().displayString() : reference->url());
        follow_->setEnabled(true);
        showTab(AddressTab);
        typePopup_->selectItemWithTag(file ? FileAction : WebAction);
        if (file) {
            // A file link is shown by its display string, which is not an address to edit. It
            // changes through the Choose File button or a drop.
            urlField_->setEditable(false);
            urlField_->setPlaceholderString(localized("Click to enter a file path or drag in a file"));
        }
    } else if (type == Link::LayersLink) {
        showTab(LayersTab);
        typePopup_->selectItemWithTag(LayersAction);
        // A copy: its entries are brought in line with the canvas's layers
        // without touching the stored link.
        auto layers = reference->layersActionLink() ? std::make_shared<LayersActionLink>(*reference->layersActionLink())
                                                    : layersForChooserModel();
        if (auto current = layersForChooserModel()) {
            std::vector<LayersActionLink::Entry> entries;
            for (const auto& e : current->entries()) {
                LayersActionLink::Entry merged = e;
                // The canvas decides which layers are listed, the stored link what they do. If the
                // canvas has A and B and the link stores A as Show and C as Hide, the table shows
                // A with Show and B with None, and C is left out. Of several stored entries with
                // the same name, the last one counts.
                for (const auto& stored : layers->entries())
                    if (stored.layerName == e.layerName) merged.type = stored.type;
                entries.push_back(merged);
            }
            layers = std::make_shared<LayersActionLink>(std::move(entries));
        }
        setLayersActionLink(layers);
    } else if (type == Link::PluginLink) {
        showTab(PlugInTab);
        loadPluginPopup(reference);
        typePopup_->selectItemWithTag(PlugInAction);
    } else if (type == Link::ScriptLink) {
        // A checked script (or one from another program): its text stays as
        // it is until the user edits it.
        if (!hasAssignedScript_ || lastAssignedScript_ != reference->script()) {
            lastAssignedScript_ = reference->script();
            hasAssignedScript_ = true;
            showScript(reference->script());
        }
        check_->setEnabled(false);
        run_->setEnabled(editable || !graphics.empty());
        showTab(ScriptTab);
        typePopup_->selectItemWithTag(ScriptAction);
    } else if (type == Link::ScriptSourceLink) {
        // This kind holds source that has not passed the syntax check, so Check is offered and Run
        // is not. checkScript() replaces it with the checked kind.
        showScript(reference->scriptSource());
        hasAssignedScript_ = false;
        check_->setEnabled(editable && !reference->scriptSource().empty());
        run_->setEnabled(false);
        showTab(ScriptTab);
        typePopup_->selectItemWithTag(ScriptAction);
    } else if (type == Link::JumpLink && reference->documentJump()) {
        const DocumentJump& jump = *reference->documentJump();
        showTab(JumpTab);
        typePopup_->selectItemWithTag(JumpAction);
        jumpPopup_->selectItemWithTag(jump.type());
        follow_->setEnabled(jump.isValid());
        // A jump whose target is gone shows its kind with no target; it is
        // replaced only when the user sets another action.
        if (jump.type() == DocumentJump::PreviousModelJump || jump.type() == DocumentJump::NextModelJump) {
            // These two kinds find their canvas relative to the present one, so there is no target
            // to choose and the pop-up is emptied and disabled.
            setModelPopupForModel(nullptr);
        } else if (jump.isValid()) {
            // The canvas goes in first, because the rectangle, point or graphic set next is a
            // selection within it.
            setModelPopupForModel(jump.model());
            if (jump.type() == DocumentJump::ZoomRectJump) chooser_->setSelectedRect(jump.zoomRect());
            else if (jump.type() == DocumentJump::PointJump) chooser_->setSelectedPoint(jump.centerPoint());
            else if (jump.type() == DocumentJump::GraphicJump && jump.graphic() && jump.graphic()->model())
                for (const auto& layer : jump.graphic()->model()->layers())
                    for (const auto& g : layer->graphics())
                        if (g.get() == jump.graphic()) chooser_->setSelectedGraphic(g);
        } else {
            modelPopup_->removeAllItems();
            modelPopup_->setEnabled(false);
            chooser_->setGraphModel(nullptr);
        }
    }
    // Depends on the kind selected by the branches above, so it comes after them.
    chooseFile_->setHidden(selectedLinkType() != FileAction);
    currentlySwappingTabs_ = false;
}

// ---- choosing the kind of action

void ZDIAction::selectLinkType(int tag) {
    // Done before currentlySwappingTabs_ is set, so an edit that ends here is still written; once
    // the flag is on, the handlers ignore it.
    updateKeyWindowAndFirstResponder(typePopup_);
    currentlySwappingTabs_ = true;
    typePopup_->selectItemWithTag(tag);
    switch (tag) {
    case NoAction:
        setLink(nullptr, "Remove Action");
        showTab(NoneTab);
        break;
    case WebAction:
    case FileAction: {
        std::string path;
        // A file is carried over between the two kinds: a file link to a path becomes a file:
        // address holding the same path, and the reverse.
        if (auto g = existingLinkGraphic()) path = fileOfLink(*g->link());
        if (!path.empty()) {
            if (tag == FileAction) {
                setFileLink(path);
            } else {
                // setURLLink() takes its text from the field, so the field is filled first.
                urlField_->setStringValue("file://" + ZDURLFormatter::encodeAsURIReference(path));
                setURLLink();
            }
            // Looked up again because the call above may have replaced the link. The field then
            // shows what was really stored.
            auto g = existingLinkGraphic();
            const Link* l = g ? g->link().get() : nullptr;
            urlField_->setStringValue(!l ? std::string()
                                      : tag == WebAction ? l->url()
                                                         : l->fileReference().displayString());
        } else {
            // With no file to carry over, nothing is written to the graphics until an address is
            // entered or a file chosen.
            urlField_->setStringValue("");
        }
        urlField_->setEnabled(tag == WebAction);
        urlField_->setEditable(tag == WebAction);
        follow_->setEnabled(!urlField_->stringValue().empty());
        showTab(AddressTab);
        chooseFile_->setHidden(tag != FileAction);
        chooseFile_->setEnabled(true);
        urlField_->setPlaceholderString(localized(tag == WebAction ? "Click to enter a URL or drag in a link to a web page"
                                                                   : "Click to enter a file path or drag in a file"));
        break;
    }
    case ScriptAction:
        follow_->setEnabled(false);
        // The text shown for mixed actions must not be left behind as if it were a script. No link
        // is written here; that happens when editing ends or a check succeeds.
        if (source_->string() == ZDMultipleActionsString) source_->setString("");
        check_->setEnabled(!source_->string().empty());
        showTab(ScriptTab);
        break;
    case JumpAction: {
        const kit::MenuItem* item = jumpPopup_->selectedItem();
        const int jumpType = item ? int(item->tag()) : DocumentJump::ModelJump;
        if (jumpType != DocumentJump::PreviousModelJump && jumpType != DocumentJump::NextModelJump)
            setModelPopupForModel(lastEditableModel());
        else
            setModelPopupForModel(nullptr);
        showTab(JumpTab);
        setJumpType(jumpType);
        // setJumpType() returns before writing for a graphic jump and a canvas jump. This call
        // covers those kinds, so picking a jump stores a link at once if there is a canvas.
        setDocumentJumpLink();
        break;
    }
    case LayersAction:
        // Only prepares the table. The link is written when the user picks an action in one of its
        // rows.
        if (!layersLink_) setLayersActionLink(layersForChooserModel());
        showTab(LayersTab);
        break;
    case PlugInAction:
        // Without a link both pop-ups start at their empty item. The graphics keep their present
        // action until chooseAction() runs.
        loadPluginPopup(nullptr);
        showTab(PlugInTab);
        break;
    default: break;
    }
    currentlySwappingTabs_ = false;
}

// ---- web addresses and files

void ZDIAction::urlTextFieldAction() {
    if (currentlySwappingTabs_) return;
    // A file link is stored as a file reference, not as the text in the field, so committing the
    // text must not turn it into a web link.
    if (selectedLinkType() == FileAction) {
        fnd::logf("directly modifying a file reference is not allowed");
        return;
    }
    setURLLink();
}

void ZDIAction::setURLLink() {
    const std::string text = urlField_->stringValue();
    if (text == ZDMultipleActionsString) return;
    // Empty text gives a null link, which removes the action. The text shown for mixed actions was
    // turned away above and is never stored as an address.
    std::shared_ptr<const Link> link = text.empty() ? nullptr : Link::linkWithURLString(text);
    setLink(link, "Set Link");
    follow_->setEnabled(link != nullptr);
}

void ZDIAction::setFileLink(const std::string& path) {
    fnd::Error error;
    auto reference = ZDFileReference::referenceWithPath(path, &error);
    // When no reference can be made, the links of the graphics stay as they are and the user gets
    // the error in a sheet.
    if (!reference) {
        follow_->setEnabled(false);
        std::shared_ptr<kit::Alert> alert(kit::Alert::alertWithError(error));
        kit::Window* w = urlField_->window();
        // The closure holds a reference to the alert, which keeps it alive after this function
        // returns while the sheet is still open.
        alert->beginSheetModalForWindow(w, [alert](kit::ModalResponse) {});
        return;
    }
    setLink(Link::linkWithFileReference(*reference), "Set Link");
    follow_->setEnabled(true);
}

void ZDIAction::setLinkTargetPath(const std::string& path) {
    // The selected kind decides the form: the file kind stores a reference, and other kinds store
    // an encoded file: address.
    if (selectedLinkType() == FileAction) {
        urlField_->setStringValue(ZDFileReference(path).displayString());
        setFileLink(path);
    } else {
        urlField_->setStringValue("file://" + ZDURLFormatter::encodeAsURIReference(path));
        setURLLink();
    }
}

void ZDIAction::chooseFile() {
    auto panel = kit::OpenPanel::openPanel();
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(true);
    std::string start = lastChosenFolder();
    if (start.empty())
        if (const char* home = std::getenv("HOME")) start = std::string(home) + "/Documents";
    panel->setDirectory(start);
    const kit::ModalResponse response = panel->runModal();
    const std::string chosen = panel->URL();
    if (!chosen.empty()) {
        const std::size_t slash = chosen.find_last_of('/');
        // Remembers the folder, so choosing "/a/b/c.txt" opens the next panel in "/a/b". This
        // happens whatever the response, while the link below is set only on OK.
        lastChosenFolder() = slash == std::string::npos ? chosen : chosen.substr(0, slash);
    }
    if (response == kit::ModalResponseOK && !chosen.empty()) setLinkTargetPath(chosen);
}

void ZDIAction::followLink() {
    // A pending edit of the address is written first.
    if (urlField_ && urlField_->isEditing()) urlTextFieldAction();
    const auto& graphics = inspectedGraphics();
    // Tested after the pending edit is written, since that edit may have just added or removed the
    // link. Of several graphics, the first one's action is followed.
    if (graphics.empty() || !graphics.front()->link()) return;
    // The window the graphics were shown from runs it (also from a floating inspector).
    if (ZDDocumentWindow* window = documentWindow()) window->performLinkOfGraphic(graphics.front().get());
}

bool ZDIAction::controlTextShouldEndEditing(kit::Control& control, kit::Responder*) {
    if (&control != urlField_ || selectedLinkType() == FileAction) return true;
    ZDURLFormatter formatter;
    const std::string normal = formatter.stringForObjectValue(fnd::Value(urlField_->stringValue()));
    // Returning false keeps the user in the field. A file is exempt above, because its display
    // string is no address to normalize.
    if (normal.empty()) return false;  // no web address: editing goes on
    if (normal != urlField_->stringValue()) urlField_->setStringValue(normal);
    return true;
}

void ZDIAction::controlTextDidChange(kit::TextField& field) {
    // Follow is offered while the address is still being typed, because followLink() writes a
    // pending edit before it runs the link.
    if (&field == urlField_) follow_->setEnabled(!field.stringValue().empty());
}

void ZDIAction::controlTextDidEndEditing(kit::TextField&, int) {}

// ---- scripts

void ZDIAction::textDidChange(kit::TextView&) {
    // From here on refreshes leave the editor's text alone. Run is turned off because the changed
    // text has not been checked, and clearing hasAssignedScript_ lets textDidEndEditing() store
    // it.
    scriptTyping_ = true;
    run_->setEnabled(false);
    check_->setEnabled(!source_->string().empty());
    hasAssignedScript_ = false;
}

void ZDIAction::textDidEndEditing(kit::TextView&) {
    const bool typed = scriptTyping_;
    // Cleared before the early returns and before the link is written, so a refresh can show
    // script text again.
    scriptTyping_ = false;
    if (currentlySwappingTabs_ || !typed) return;
    if (source_->string() == ZDMultipleActionsString) return;
    // Text left as the refresh showed it is no edit.
    if (hasAssignedScript_) return;
    if (auto g = existingLinkGraphic())
        if (g->link()->linkType() == Link::ScriptSourceLink && g->link()->scriptSource() == source_->string()) return;
    setScriptLink();
}

namespace {
// setScriptLink() and checkScript() both call this before they store the link. Without a current
// document an empty address is passed.
void approveTypedScript(const std::string& text) {
    kit::Document* doc = kit::DocumentController::shared().currentDocument();
    ZDScriptApproval::mayRunScript(text, ZDScriptOrigin::ActionInspector, doc ? doc->fileURL() : std::string(), "");
}
}  // namespace

void ZDIAction::setScriptLink() {
    const std::string text = source_->string();
    // Stored as source, whether or not its syntax is right, so unfinished text is not lost.
    // Emptying the editor removes the action.
    std::shared_ptr<const Link> link = text.empty() ? nullptr : Link::linkWithScriptSource(text);
    // A script the user types runs unasked in their document.
    if (link) approveTypedScript(text);
    setLink(link, "Set Script");
    run_->setEnabled(false);
    check_->setEnabled(link != nullptr);
}

void ZDIAction::checkScript() {
    const auto graphics = editableGraphics();
    if (graphics.empty()) {
        run_->setEnabled(false);
        return;
    }
    const std::string text = source_->string();
    // On a syntax error nothing is stored. The graphics keep their link, and the editor keeps the
    // text with the faulty line selected where it can be found.
    if (auto error = ZDScriptingEnvironment::checkScriptSyntax(text)) {
        run_->setEnabled(false);
        displayError(error->description(), error->line);
        return;
    }
    // Ends the typing state, so that leaving the editor later does not replace the checked link
    // with an unchecked source link.
    scriptTyping_ = false;
    approveTypedScript(text);
    setLink(Link::linkWithScript(text), "Set Script");
    // Tells update() that this script is already in the editor, so the next refresh does not set
    // the text again.
    lastAssignedScript_ = text;
    hasAssignedScript_ = true;
    run_->setEnabled(true);
    check_->setEnabled(false);
}

void ZDIAction::runScript() {
    const auto& graphics = inspectedGraphics();
    if (graphics.empty() || !graphics.front()->link()) return;
    // Copies of the shared pointers keep graphic and link alive while the script runs, even if it
    // changes the selection or the action. The reference named script points into the link and
    // depends on this.
    std::shared_ptr<Graphic> g = graphics.front();
    std::shared_ptr<const Link> link = g->link();
    const std::string& script = link->linkType() == Link::ScriptLink ? link->script() : link->scriptSource();
    std::shared_ptr<ZDScriptingEnvironment> environment;
    // The environment of the group's document comes first. Failing that, the graphic's own
    // portfolio is asked for one that is already configured.
    if (ZDContainingInspector* group = containingInspector())
        if (GraphDocument* doc = group->graphDocument())
            environment = ZDScriptingEnvironment::environmentForPortfolio(doc->portfolio());
    if (!environment && g->model()) environment = ZDScriptingEnvironment::environmentIfConfigured(g->model()->portfolio());
    if (!environment) {
        displayError(localized("JavaScript automation is not available."), 0);
        return;
    }
    ZDApplication::shared().setClickedGraphic(g);
    std::optional<fnd::Error> failure = environment->runScriptAction(script, "action");
    // The clicked graphic is set for the length of the run and cleared on failure too, before the
    // error is shown.
    ZDApplication::shared().setClickedGraphic(nullptr);
    if (failure) {
        int line = 0;
        const std::string& d = failure->localizedDescription;
        if (auto at = d.rfind("(line "); at != std::string::npos) line = std::atoi(d.c_str() + at + 6);
        displayError(d, line);
    }
}

void ZDIAction::displayError(const std::string& message, int line) {
    // The line of the error is selected when it lies within the text.
    const std::string text = source_->string();
    if (line > 0) {
        std::size_t start = 0;
        int current = 1;
        while (current < line && start != std::string::npos) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
            ++current;
        }
        if (start != std::string::npos && start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            // Offsets in the string are bytes, while the text view counts UTF-16 units, so both
            // the start and the length are converted. After one "é" on the line above, a byte
            // offset of 3 becomes position 2.
            const std::size_t from = utf16Length(std::string_view(text).substr(0, start));
            source_->setSelectedRange({from, utf16Length(std::string_view(text).substr(start, end - start))});
        }
    }
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(localized("Script Error"));
    alert->setInformativeText(message);
    alert->beginSheetModalForWindow(source_->window(), [alert](kit::ModalResponse) {});
}

// ---- jumps

void ZDIAction::setModelPopupForModel(ZDModel* model) {
    modelPopup_->removeAllItems();
    const auto models = documentModels();
    for (ZDModel* m : models) modelPopup_->addItemWithTitle(m->sheetTitle());
    // A canvas that is not in this document gives way to that of the last editable graphic.
    if (model && std::find(models.begin(), models.end(), model) == models.end()) model = lastEditableModel();
    auto at = std::find(models.begin(), models.end(), model);
    if (model && at != models.end()) {
        modelPopup_->selectItemAtIndex(long(at - models.begin()));
        modelPopup_->setEnabled(true);
        // Setting the canvas is skipped when the chooser already shows it, which leaves the
        // chooser and its selection undisturbed.
        if (chooser_->graphModel() != model) chooser_->setGraphModel(model->shared_from_this());
    } else {
        modelPopup_->removeAllItems();
        modelPopup_->setEnabled(false);
        chooser_->setGraphModel(nullptr);
    }
}

void ZDIAction::selectModel(long index) {
    const auto models = documentModels();
    // The index comes from the pop-up and is -1 when nothing is selected.
    if (index < 0 || index >= long(models.size())) return;
    chooser_->setGraphModel(models[std::size_t(index)]->shared_from_this());
    setDocumentJumpLink();
}

void ZDIAction::changeZoom(double value) {
    if (!chooser_ || !chooserScroll_ || !std::isfinite(value)) return;
    // The slider's values are negative: at -100 the chooser fits its scroll
    // view, at -50 it is twice as large.
    const double f = std::clamp(value, -100.0, -1.0) / -100;
    // The centre is read before the resize, so the view can be scrolled back to the selection
    // afterwards.
    const draw::Point c = chooser_->centerPointOfSelection();
    const draw::Size s = chooserScroll_->contentSize();
    chooser_->setFrameSize({s.width / f, s.height / f});
    chooser_->updateSize();
    const draw::Size v = chooser_->visibleRect().size;
    // The rectangle is as large as the visible part and centred on c: for a centre of (400, 300)
    // and a visible size of 200 by 100 it starts at (300, 250).
    chooser_->scrollRectToVisible({c.x - v.width / 2, c.y - v.height / 2, v.width, v.height});
}

void ZDIAction::setJumpType(int tag) {
    jumpPopup_->selectItemWithTag(tag);
    draw::Size size;
    if (tag == DocumentJump::PreviousModelJump || tag == DocumentJump::NextModelJump) {
        setModelPopupForModel(nullptr);
    } else {
        ZDModel* model = chooser_->graphModel();
        // The chooser has no canvas after a jump to the previous or next one, so going back to
        // another kind starts from the canvas of the last editable graphic.
        if (!model) model = lastEditableModel();
        setModelPopupForModel(model);
        if (chooser_->graphModel()) size = chooser_->graphModel()->finiteCanvasRect().size;
    }
    switch (tag) {
    // The old selection is dropped and nothing is written here. canvasSelectionDidChange() stores
    // the jump once the user picks a graphic.
    case DocumentJump::GraphicJump: chooser_->setSelectedGraphic(nullptr); return;
    // Starts at the middle of the canvas, so the jump has a usable target before the user moves
    // the point.
    case DocumentJump::PointJump: chooser_->setSelectedPoint({size.width / 2, size.height / 2}); break;
    case DocumentJump::ZoomRectJump:
        // Starts with the middle half of the canvas in each direction: 800 by 600 gives a
        // rectangle at (200, 150) that is 400 by 300.
        chooser_->setSelectedRect({size.width / 4, size.height / 4, size.width / 2, size.height / 2});
        break;
    case DocumentJump::ModelJump: return;  // written once a canvas is picked
    default: break;
    }
    setDocumentJumpLink();
}

// Builds the jump from what the kind pop-up and the chooser show at this moment, so both must be
// up to date before the call.
void ZDIAction::setDocumentJumpLink() {
    const kit::MenuItem* item = jumpPopup_->selectedItem();
    const int tag = item ? int(item->tag()) : 0;
    ZDModel* model = chooser_->graphModel();
    std::shared_ptr<DocumentJump> jump;
    switch (tag) {
    case DocumentJump::GraphicJump:
        // A picked graphic brings its own canvas. With none picked, the jump goes to the canvas in
        // the chooser.
        if (auto g = chooser_->selectedGraphic()) jump = DocumentJump::jumpWithSelectedGraphic(g.get(), g->model());
        else if (model) jump = DocumentJump::jumpWithModel(model);
        break;
    case DocumentJump::PointJump:
        if (model) jump = DocumentJump::jumpWithViewPoint(chooser_->selectedPoint(), model);
        break;
    case DocumentJump::ZoomRectJump:
        if (model) jump = DocumentJump::jumpWithZoomRect(chooser_->selectedRect(), model);
        break;
    // These two kinds need no canvas, which is why they work while the chooser is empty.
    case DocumentJump::PreviousModelJump: jump = DocumentJump::previousModelJump(); break;
    case DocumentJump::NextModelJump: jump = DocumentJump::nextModelJump(); break;
    case DocumentJump::ModelJump:
        if (model) jump = DocumentJump::jumpWithModel(model);
        break;
    default: fnd::logf("NOTREACHED: jump kind %d", tag); return;
    }
    // A jump needs its canvas: without one nothing is written.
    if (!jump) return;
    setLink(Link::linkWithDocumentJump(jump), "Set Jump");
}

void ZDIAction::canvasSelectionDidChange(CanvasSelectionView&) { setDocumentJumpLink(); }

// ---- layers

std::shared_ptr<LayersActionLink> ZDIAction::layersForChooserModel() const {
    ZDModel* model = chooser_ && chooser_->graphModel() ? chooser_->graphModel() : lastEditableModel();
    if (!model) return std::make_shared<LayersActionLink>();
    std::vector<LayersActionLink::Entry> entries;
    for (const auto& layer : model->combinedLayers()) entries.push_back({layer->name(), LayersActionLink::None, layer.get()});
    return std::make_shared<LayersActionLink>(std::move(entries));
}

// Changes only the list the table shows and stores nothing in the graphics; setLayersLink() does
// that. The table is reloaded because its row count and pop-ups come from this list.
void ZDIAction::setLayersActionLink(std::shared_ptr<LayersActionLink> link) {
    layersLink_ = std::move(link);
    if (table_) table_->reloadData();
}

long ZDIAction::numberOfRowsInTableView(kit::TableView&) {
    return layersLink_ ? long(layersLink_->entries().size()) : 0;
}

fnd::Value ZDIAction::objectValueForTableColumn(kit::TableView&, const kit::TableColumn* column, long row) {
    if (!layersLink_ || row < 0 || row >= long(layersLink_->entries().size()) || !column) return {};
    const auto& e = layersLink_->entries()[std::size_t(row)];
    if (column->identifier == "layer") return fnd::Value(e.layerName);
    // Columns other than "layer" get the action as a number. The pop-up built by
    // viewForTableColumn() shows it by name.
    return fnd::Value(static_cast<long long>(e.type));
}

std::unique_ptr<kit::View> ZDIAction::viewForTableColumn(kit::TableView& table, const kit::TableColumn* column, long row) {
    if (!column || column->identifier != "action" || !layersLink_ || row < 0 ||
        row >= long(layersLink_->entries().size()))
        return kit::TableViewDelegate::viewForTableColumn(table, column, row);
    auto popup = std::make_unique<kit::PopUpButton>(draw::Rect{0, 0, column->width, 20});
    addItem(*popup, localized("None"), LayersActionLink::None);
    addItem(*popup, localized("Show"), LayersActionLink::Show);
    addItem(*popup, localized("Hide"), LayersActionLink::Hide);
    addItem(*popup, localized("Toggle"), LayersActionLink::Toggle);
    popup->selectItemWithTag(layersLink_->entries()[std::size_t(row)].type);
    // The row travels in the pop-up's tag, since the shared action receives only the sender. The
    // selected item's tag is the layer action.
    popup->setTag(row);
    popup->setTarget(&actions_);
    popup->setAction("selectLayerActionItemType:");
    popup->setEnabled(!editableGraphics().empty());
    return popup;
}

void ZDIAction::selectLayerActionItemType(long row, int type) {
    // The row was fixed when the pop-up was built, and the list may have been replaced since, so
    // it is checked against the present one.
    if (!layersLink_ || row < 0 || row >= long(layersLink_->entries().size())) return;
    layersLink_->mutableEntries()[std::size_t(row)].type = type;
    setLayersLink();
}

// Needs layersLink_ to be set; selectLayerActionItemType(), which calls this, returns early when
// it is not.
void ZDIAction::setLayersLink() {
    // Each graphic gets its own copy, so later changes in the pane touch no stored link.
    setLink(Link::linkWithLayersActionLink(std::make_shared<LayersActionLink>(*layersLink_)), "Set Layers");
}

// ---- plug-in actions

namespace {

// The identifier an item of the plug-in or action pop-up stands for (its
// title is the name the user sees); "" for the empty item.
std::string identifierOfSelectedItem(const kit::PopUpButton& popup) {
    // Index 0 is the empty item and -1 means no selection, so both give an empty identifier.
    const kit::MenuItem* item = popup.indexOfSelectedItem() > 0 ? popup.selectedItem() : nullptr;
    // The pointer form of any_cast gives null when the item holds something other than a string,
    // where the other form would throw.
    const std::string* id = item ? std::any_cast<std::string>(&item->representedObject()) : nullptr;
    return id ? *id : std::string();
}

}  // namespace

void ZDIAction::loadPluginPopup(const Link* link) {
    const std::string wanted = link ? link->javascriptPluginReference() : std::string();
    const std::string action = link ? link->javascriptAction() : std::string();
    const ZDJavaScriptPlugIns& plugIns = ZDJavaScriptPlugIns::shared();
    pluginPopup_->removeAllItems();
    pluginPopup_->addItemWithTitle("");
    long selected = 0;
    for (const std::string& id : plugIns.plugInIdentifiers()) {
        // The user sees the title, while the identifier goes along as the represented object, so
        // two plug-ins with the same title stay distinct.
        pluginPopup_->addItemWithTitle(plugIns.plugInTitle(id));
        pluginPopup_->lastItem()->setRepresentedObject(id);
        // The item was just added, so it is the last one. The empty item takes index 0, which puts
        // the first plug-in at 1.
        if (id == wanted) selected = long(pluginPopup_->numberOfItems()) - 1;
    }
    pluginPopup_->selectItemAtIndex(selected);
    pluginPopup_->setEnabled(!editableGraphics().empty());
    // A plug-in that is not in the list leaves the selection at 0, and the action pop-up is then
    // loaded empty and disabled. The stored link is not touched.
    loadActionPopup(selected > 0 ? wanted : std::string(), action);
}

void ZDIAction::loadActionPopup(const std::string& plugIn, const std::string& action) {
    actionPopup_->removeAllItems();
    actionPopup_->addItemWithTitle("");
    long selected = 0;
    if (!plugIn.empty()) {
        const ZDJavaScriptPlugIns& plugIns = ZDJavaScriptPlugIns::shared();
        // The actions by the names the user sees, in order.
        std::vector<std::pair<std::string, std::string>> named;
        for (const std::string& id : plugIns.actionIdentifiers(plugIn)) named.emplace_back(plugIns.actionTitle(plugIn, id), id);
        // Pairs sort by title first and by identifier second, so actions with equal titles keep a
        // fixed order.
        std::sort(named.begin(), named.end());
        for (const auto& [title, id] : named) {
            actionPopup_->addItemWithTitle(title);
            actionPopup_->lastItem()->setRepresentedObject(id);
            if (id == action) selected = long(actionPopup_->numberOfItems()) - 1;
        }
    }
    actionPopup_->selectItemAtIndex(selected);
    actionPopup_->setEnabled(!plugIn.empty() && !editableGraphics().empty());
}

void ZDIAction::choosePlugin(long index) {
    pluginPopup_->selectItemAtIndex(index);
    // Picking a plug-in stores nothing yet. The link is written once an action is picked too.
    loadActionPopup(identifierOfSelectedItem(*pluginPopup_), {});
}

void ZDIAction::chooseAction(long index) {
    actionPopup_->selectItemAtIndex(index);
    const std::string plugIn = identifierOfSelectedItem(*pluginPopup_);
    const std::string action = identifierOfSelectedItem(*actionPopup_);
    // Both identifiers are needed. Picking the empty item therefore gives a null link, which
    // removes the action and names the undo step accordingly.
    std::shared_ptr<const Link> link =
        plugIn.empty() || action.empty() ? nullptr : Link::linkWithJavascriptPlugin(plugIn, action);
    setLink(link, link ? "Set Script" : "Remove Action");
}

// ---- drag and drop

std::vector<std::string> ZDIAction::dragTypesAccepted() const { return {kit::PasteboardTypeURL}; }

// Shows the dragged address as a preview and writes nothing to the graphics. Returns false when
// there is no address or no graphic that can take it, and the drag is then refused.
bool ZDIAction::showDraggedURL(const std::string& url) {
    if (url.empty() || editableGraphics().empty()) return false;
    // Keeps the change of tab and text from being taken for an edit while the drag is still under
    // way.
    currentlySwappingTabs_ = true;
    showTab(AddressTab);
    typePopup_->selectItemWithTag(WebAction);
    urlField_->setStringValue(url);
    currentlySwappingTabs_ = false;
    return true;
}

kit::DragOperation ZDIAction::draggingEntered(kit::DraggingInfo& info) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    auto url = pb ? pb->stringForType(kit::PasteboardTypeURL) : std::nullopt;
    if (!url || !showDraggedURL(*url)) return kit::DragOperationNone;
    return kit::DragOperationLink;
}

// Refreshing from the graphics undoes the preview, as their links have not changed.
void ZDIAction::draggingExited(kit::DraggingInfo*) { runUpdate(); }

bool ZDIAction::performDragOperation(kit::DraggingInfo& info) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (selectedLinkType() == FileAction) {
        if (auto file = pb ? pb->stringForType(kit::PasteboardTypeFileURL) : std::nullopt) {
            std::string path = *file;
            if (path.rfind("file://", 0) == 0) path = path.substr(7);
            setFileLink(path);
        }
    } else {
        // The dragged address has been in the field since draggingEntered(), and setURLLink()
        // stores it from there.
        setURLLink();
    }
    return true;
}
