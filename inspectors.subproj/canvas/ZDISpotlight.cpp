/*
 * Edits descriptive strings and string lists kept in the user data of a document's portfolio. The
 * pane stores no copy: fields, comments and table rows are read from the document on each refresh
 * or table callback, and edits go back through writeKey, which changes one key and leaves the
 * rest. The pop-up chooses which list the table shows, and its selected item carries that list's
 * key. The comments are written when their editing ends, to the document that was current when it
 * began.
 */
#include "inspectors.subproj/canvas/ZDISpotlight.h"
#include "control.subproj/core/ZDScrollMyParentView.h"

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvInspector/ZIInspector.h"
#include "foundation/Strings.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {
// These keys hold single strings. The first four belong to text fields, the last to the comments
// view; the list keys are set on the pop-up's items instead.
constexpr const char* VersionKey = "kMDItemVersion";
constexpr const char* CopyrightKey = "kMDItemCopyright";
constexpr const char* SubjectKey = "kMDItemSubject";
constexpr const char* DescriptionKey = "kMDItemDescription";
constexpr const char* CommentsKey = "kMDItemComments";

const fnd::Value& userDataOf(const GraphDocument* doc) {
    // Without a document or portfolio the answer is the shared null value, so callers can look up
    // a key in the result without testing first.
    if (!doc || !doc->portfolio()) return fnd::Value::null();
    return doc->portfolio()->userData();
}

// An empty array passes as a list. One element of another type disqualifies the whole array.
bool isStringList(const fnd::Value& v) {
    if (!v.isArray()) return false;
    for (const auto& e : v.arrayValue())
        if (!e.isString()) return false;
    return true;
}
}  // namespace

ZDISpotlight::ZDISpotlight(const fnd::Value& d) : ZDDisclosableInspector(d) { setInspectorType(DocumentPane); }

ZDISpotlight::~ZDISpotlight() {
    if (!isViewLoaded()) return;
    // These views hold plain pointers to the pane as delegate and data source, so they are cleared
    // in case the views outlive it.
    if (commentTextView) commentTextView->setDelegate(nullptr);
    if (stringTable) {
        stringTable->setDelegate(nullptr);
        stringTable->setDataSource(nullptr);
    }
}

// Registers the pane's class and the builder of its view, both under string names. It has to run
// before either is looked up.
void ZDISpotlight::registerPane() {
    ZIInspector::registerInspectorClass("ZDISpotlight",
                                        [](const fnd::Value& d) { return std::make_shared<ZDISpotlight>(d); });
    registerNib("Spotlight-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDISpotlight*>(&owner);
        // An owner of another class gets no view.
        return pane ? pane->makeBody() : nullptr;
    });
}

std::unique_ptr<kit::View> ZDISpotlight::makeBody() {
    auto v = zdpane::body(330);
    // Running top edge of the next row. Four fields of 28 bring it from 6 to 118, the comments to
    // 196 and the button row to 226, which leaves the table 330 - 226 - 6 = 98 points. A new row
    // shrinks the table by its height.
    double y = 6;
    auto field = [&](const char* title) {
        // The labels are collected so that update can enable and disable them along with the
        // fields.
        labels_.push_back(zdpane::label(*v, {12, y + 2, 84, 20}, fnd::localizedString(title)));
        auto* f = v->addSubview(std::make_unique<kit::TextField>(draw::Rect{98, y, 188, 22}));
        actions_.wire(f, "textFieldAction:", [this](kit::Object* s) { textFieldAction(s); });
        // Leaving the field (Tab, a click elsewhere) stores the value as Return does.
        f->setSendsActionOnEndEditing(true);
        y += 28;
        return f;
    };
    // The order of these calls is the order on screen, since each one moves y down.
    versionField = field("Version:");
    copyrightField = field("Copyright:");
    subjectField = field("Subject:");
    descriptionField = field("Description:");
    labels_.push_back(zdpane::label(*v, {12, y + 2, 84, 20}, fnd::localizedString("Comments:")));
    // Both lists sit in the inspectors' scrolling pane: at their ends the
    // wheel goes on scrolling the pane.
    auto comments = std::make_unique<ZDScrollMyParentView>(draw::Rect{98, y, 188, 70});
    auto text = std::make_unique<kit::TextView>(draw::Rect{0, 0, 186, 70});
    // The pointer is taken before ownership moves into the scroll view; the object itself stays
    // where it is.
    commentTextView = text.get();
    // Plain text only, since the comments are stored as a string and styling would be lost.
    commentTextView->setRichText(false);
    commentTextView->setDelegate(this);
    comments->setHasVerticalScroller(true);
    comments->setDocumentView(std::move(text));
    v->addSubview(std::move(comments));
    y += 78;

    tablePopUp = v->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{12, y, 150, 24}));
    tablePopUp->setAccessibilityTitle(fnd::localizedString("Metadata list"));
    const std::pair<const char*, const char*> lists[] = {{"kMDItemAuthors", "Authors"},
                                                         {"kMDItemOrganizations", "Organizations"},
                                                         {"kMDItemLanguages", "Languages"},
                                                         {"kMDItemKeywords", "Keywords"},
                                                         {"kMDItemProjects", "Projects"}};
    for (const auto& [key, name] : lists) {
        tablePopUp->addItemWithTitle(fnd::localizedString(key, "Localizable", nullptr, name));
        // Stored as a std::string on purpose: currentListKey casts to exactly that type, and a
        // const char* would make the cast fail and the list look absent.
        tablePopUp->lastItem()->setRepresentedObject(std::string(key));
    }
    actions_.wire(tablePopUp, "tablePopUpAction:", [this](kit::Object* s) { tablePopUpAction(s); });
    addButton = zdpane::button(*v, {222, y, 30, 24}, "+");
    actions_.wire(addButton, "addButtonAction:", [this](kit::Object* s) { addButtonAction(s); });
    deleteButton = zdpane::button(*v, {256, y, 30, 24}, "-");
    actions_.wire(deleteButton, "deleteButtonAction:", [this](kit::Object* s) { deleteButtonAction(s); });
    y += 30;
    auto scroll = std::make_unique<ZDScrollMyParentView>(draw::Rect{12, y, 274, 330 - y - 6});
    auto table = std::make_unique<kit::TableView>(draw::Rect{0, 0, 272, 330 - y - 6});
    stringTable = table.get();
    stringTable->addTableColumn(kit::TableColumn{"value", "", 268, true});
    stringTable->setAccessibilityTitle(fnd::localizedString("Metadata entries"));
    // Has to come after the column is added and the pop-up is filled, because it returns early
    // without a column and takes its title from the selected item.
    nameEntriesColumn();
    stringTable->setDataSource(this);
    stringTable->setDelegate(this);
    scroll->setHasVerticalScroller(true);
    scroll->setDocumentView(std::move(table));
    v->addSubview(std::move(scroll));
    return v;
}

GraphDocument* ZDISpotlight::graphDocument() const { return zdpane::document(*this); }
bool ZDISpotlight::writable() const { return !zdpane::isReadOnly(graphDocument()); }

std::string ZDISpotlight::metaStringForKey(const std::string& key) const {
    const fnd::Value& v = userDataOf(graphDocument())[key];
    // A value of another type is shown as empty text.
    return v.isString() ? v.stringValue() : std::string();
}

std::vector<std::string> ZDISpotlight::metaListForKey(const std::string& key) const {
    const fnd::Value& v = userDataOf(graphDocument())[key];
    std::vector<std::string> out;
    // A list is shown whole or not at all: strings with a number among them give an empty result.
    if (!isStringList(v)) return out;
    for (const auto& e : v.arrayValue()) out.push_back(e.stringValue());
    return out;
}

// The column takes the name of the list it shows, as the pop-up above it
// reads: the field that edits one of its rows goes by it.
void ZDISpotlight::nameEntriesColumn() {
    if (!stringTable || !tablePopUp || stringTable->tableColumns().empty()) return;
    kit::MenuItem* item = tablePopUp->selectedItem();
    stringTable->setTitleOfTableColumn(0, item ? item->title() : std::string());
}

std::string ZDISpotlight::currentListKey() const {
    kit::MenuItem* item = tablePopUp ? tablePopUp->selectedItem() : nullptr;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. An empty key
    // then means "no list", and the methods that write a list stop on it.
    const std::string* key = item ? std::any_cast<std::string>(&item->representedObject()) : nullptr;
    return key ? *key : std::string();
}

// A null value removes the key; anything else replaces it. The call does nothing without a
// portfolio or when the portfolio or the document is read-only, so callers get no sign of a
// refusal.
void ZDISpotlight::writeKey(GraphDocument& doc, const std::string& key, const fnd::Value* value) {
    if (!doc.portfolio() || doc.portfolio()->readOnly() || doc.readOnly()) return;
    // Starts from the full dictionary, because setUserData takes the whole of it: passing only the
    // changed key would drop the others.
    fnd::Value data = doc.portfolio()->userData();
    if (!data.isDictionary()) data = fnd::Value(fnd::Dictionary{});
    if (value)
        data.set(key, *value);
    else
        data.remove(key);
    doc.portfolio()->setUserData(std::move(data), doc.undoManager());
}

void ZDISpotlight::update() {
    // makeBody sets the controls together, so this one pointer tells whether the view has been
    // built.
    if (!versionField) return;
    const bool on = graphDocument() && writable();
    for (kit::TextField* l : labels_) l->setEnabled(on);
    for (kit::Control* c :
         std::initializer_list<kit::Control*>{versionField, copyrightField, subjectField, descriptionField, tablePopUp})
        c->setEnabled(on);
    commentTextView->setEditable(on);
    auto show = [](kit::TextField* f, const std::string& s) {
        // A refresh can arrive while the user types; the field being edited keeps its text.
        if (!f->isEditing()) f->setStringValue(s);
    };
    show(versionField, metaStringForKey(VersionKey));
    show(copyrightField, metaStringForKey(CopyrightKey));
    show(subjectField, metaStringForKey(SubjectKey));
    show(descriptionField, metaStringForKey(DescriptionKey));
    if (!isEditing_) commentTextView->setString(metaStringForKey(CommentsKey));
    // An edited row of -1 means no cell is being edited. Reloading during an edit would disturb
    // the text being typed.
    if (stringTable->editedRow() == -1) stringTable->reloadData();
    updateAddRemoveButtons();
}

void ZDISpotlight::updateAddRemoveButtons() {
    if (!addButton) return;
    const bool on = graphDocument() && writable();
    addButton->setEnabled(on);
    // Deleting also needs a selected row, so this has to run again after the selection or the rows
    // change.
    deleteButton->setEnabled(on && stringTable->selectedRow() >= 0);
}

void ZDISpotlight::textFieldAction(kit::Object* sender) {
    GraphDocument* doc = graphDocument();
    auto* field = dynamic_cast<kit::TextField*>(sender);
    if (!doc || !field || !writable()) return;
    // Only the four fields made in makeBody send this action, so the last case can stand for the
    // description without a test.
    const std::string key = field == subjectField     ? SubjectKey
                            : field == copyrightField ? CopyrightKey
                            : field == versionField   ? VersionKey
                                                      : DescriptionKey;
    const std::string text = field->stringValue();
    // A value of another type counts as none: an empty field leaves it alone.
    const bool hasValue = userDataOf(doc)[key].isString();
    if (!hasValue && text.empty()) return;
    // Clearing a field removes its key instead of storing an empty string: "1.2" erased from the
    // version leaves no version entry at all.
    if (text.empty()) {
        writeKey(*doc, key, nullptr);
    } else {
        const fnd::Value v(text);
        writeKey(*doc, key, &v);
    }
}

bool ZDISpotlight::shouldChangeTextInRange(kit::TextView&, draw::Range, const std::string&) {
    return graphDocument() && writable();
}

void ZDISpotlight::textDidBeginEditing(kit::TextView&) {
    if (isEditing_) return;
    GraphDocument* doc = graphDocument();
    if (!doc) return;
    // Only a weak hold on the document, so an open editing session does not keep a closed document
    // alive.
    savedDocument_ = doc->shared_from_this();
    isEditing_ = true;
}

void ZDISpotlight::textDidEndEditing(kit::TextView& view) {
    if (!isEditing_) return;
    // Cleared before the write, so a refresh that follows it may show the stored text again.
    isEditing_ = false;
    // Uses the document from the start of the session, not the current one, so the text is not
    // written into another document if the selection has changed meanwhile. If it is gone, the
    // text is dropped.
    auto held = savedDocument_.lock();
    savedDocument_.reset();
    auto* doc = dynamic_cast<GraphDocument*>(held.get());
    if (!doc) return;
    const std::string text = view.string();
    const fnd::Value& stored = userDataOf(doc)[CommentsKey];
    // Unedited text over a value of another type writes nothing.
    if (!stored.isString() && !stored.isNull() && text.empty()) return;
    const fnd::Value v(text);
    writeKey(*doc, CommentsKey, &v);
}

long ZDISpotlight::numberOfRowsInTableView(kit::TableView&) {
    return graphDocument() ? long(metaListForKey(currentListKey()).size()) : 0;
}

fnd::Value ZDISpotlight::objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) {
    const auto list = metaListForKey(currentListKey());
    // A row beyond the list gives a null value, which covers a table that still asks for a row the
    // document has lost.
    if (row < 0 || row >= long(list.size())) return {};
    return fnd::Value(list[std::size_t(row)]);
}

void ZDISpotlight::setObjectValue(kit::TableView&, const fnd::Value& value, const kit::TableColumn*, long row) {
    GraphDocument* doc = graphDocument();
    const std::string key = currentListKey();
    if (!doc || key.empty() || row < 0 || !writable()) return;
    const std::string text = value.isString() ? value.stringValue() : std::string();
    auto list = metaListForKey(key);
    // A row past the end appends instead of failing: with two entries, row 5 becomes the third
    // entry.
    if (row >= long(list.size()))
        list.push_back(text);
    else
        list[std::size_t(row)] = text;
    // The whole list is written back, since one key holds the complete array.
    fnd::Array a(list.begin(), list.end());
    const fnd::Value v(std::move(a));
    writeKey(*doc, key, &v);
}

void ZDISpotlight::addButtonAction(kit::Object*) {
    GraphDocument* doc = graphDocument();
    const std::string key = currentListKey();
    if (!doc || key.empty() || !writable()) return;
    auto list = metaListForKey(key);
    list.emplace_back();
    fnd::Array a(list.begin(), list.end());
    const fnd::Value v(std::move(a));
    // The new entry goes into the document before the table reloads, because the table takes its
    // rows from there.
    writeKey(*doc, key, &v);
    if (kit::Window* w = stringTable->window()) {
        w->makeKeyAndOrderFront();
        w->makeFirstResponder(stringTable);
    }
    stringTable->reloadData();
    // The new entry is the last one: three entries before give four now, and index 3 is selected
    // and opened for editing.
    const long last = long(list.size()) - 1;
    stringTable->selectRowIndexes(kit::IndexSet{last}, false);
    if (stringTable->window()) stringTable->editColumn(0, last, nullptr, true);
    updateAddRemoveButtons();
}

void ZDISpotlight::deleteButtonAction(kit::Object*) {
    GraphDocument* doc = graphDocument();
    // An open cell edit is ended before the list is read, so that none stays open on a row that
    // the removal shifts.
    if (stringTable->isEditing()) stringTable->endEditing(false);
    const std::string key = currentListKey();
    if (!doc || key.empty() || !writable()) return;
    auto list = metaListForKey(key);
    if (list.empty()) return;
    const long row = stringTable->selectedRow();
    // With no selection the row is -1 and nothing is erased; the table and buttons are still
    // refreshed.
    if (row >= 0 && row < long(list.size())) {
        list.erase(list.begin() + row);
        fnd::Array a(list.begin(), list.end());
        const fnd::Value v(std::move(a));
        writeKey(*doc, key, &v);
    }
    stringTable->reloadData();
    updateAddRemoveButtons();
}

void ZDISpotlight::tablePopUpAction(kit::Object*) {
    // The title follows the pop-up's new item before the table is asked for that list's rows.
    nameEntriesColumn();
    if (isViewLoaded())
        if (kit::Window* w = view()->window()) w->makeFirstResponder(view());
    // The rows change here: numberOfRowsInTableView and objectValueForTableColumn look up the key
    // of the newly selected item on reload.
    update();
}
