#pragma once
// ZDISpotlight: the document tab's metadata pane: version, copyright,
// subject, description and comments (strings), and authors, organizations,
// languages, keywords and projects (lists of strings), kept under their
// kMDItem… keys in the user data of the document's contents, so they are
// saved with it. Every write changes one key of a copy of the whole user
// data and sets it back with the document's undo manager. A value of the
// wrong type shows as absent and is left as it is until the user edits it.

#include <memory>
#include <string>
#include <vector>

#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/TableView.h"
#include "kit/TextView.h"

class GraphDocument;
namespace kit {
class Document;
class PopUpButton;
}  // namespace kit

class ZDISpotlight : public ZDDisclosableInspector,
                     public kit::TableViewDataSource,
                     public kit::TableViewDelegate,
                     public kit::TextViewDelegate {
public:
    explicit ZDISpotlight(const fnd::Value& dictionary);
    ~ZDISpotlight() override;
    std::string nibName() const override { return "Spotlight-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "Metadata"); }
    static void registerPane();

    // The string under key of the current document's metadata; "" when there
    // is none or it is no string.
    std::string metaStringForKey(const std::string& key) const;
    // The list under key; empty when there is none or it is not a list of
    // strings.
    std::vector<std::string> metaListForKey(const std::string& key) const;
    // The key of the list the table shows.
    std::string currentListKey() const;
    void updateAddRemoveButtons();

    void textFieldAction(kit::Object* sender);
    void tablePopUpAction(kit::Object* sender);
    void addButtonAction(kit::Object* sender);
    void deleteButtonAction(kit::Object* sender);

    // Table data source and delegate.
    long numberOfRowsInTableView(kit::TableView&) override;
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) override;
    void setObjectValue(kit::TableView&, const fnd::Value& value, const kit::TableColumn*, long row) override;
    void selectionDidChange(kit::TableView&) override { updateAddRemoveButtons(); }
    bool shouldEditTableColumn(kit::TableView&, const kit::TableColumn*, long) override { return true; }
    // Comments.
    bool shouldChangeTextInRange(kit::TextView&, draw::Range, const std::string&) override;
    void textDidBeginEditing(kit::TextView&) override;
    void textDidEndEditing(kit::TextView&) override;

    kit::TextField* versionField = nullptr;
    kit::TextField* copyrightField = nullptr;
    kit::TextField* subjectField = nullptr;
    kit::TextField* descriptionField = nullptr;
    kit::TextView* commentTextView = nullptr;
    kit::PopUpButton* tablePopUp = nullptr;
    kit::TableView* stringTable = nullptr;
    kit::Button* addButton = nullptr;
    kit::Button* deleteButton = nullptr;

private:
    std::unique_ptr<kit::View> makeBody();
    void nameEntriesColumn();
    GraphDocument* graphDocument() const;
    bool writable() const;
    // Sets (or, with a null value, removes) one key of the document's user data.
    static void writeKey(GraphDocument& doc, const std::string& key, const fnd::Value* value);
    std::vector<kit::TextField*> labels_;
    bool isEditing_ = false;
    std::weak_ptr<kit::Document> savedDocument_;
    ZDPaneActions actions_;
};
