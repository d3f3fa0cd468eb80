#pragma once
// ZDIDocumentFormat: the document tab's file format pane: flat file,
// compressed flat file, package, single zipped file or compressed package
// (item tags 0 to 4, the tags of the File menu's format items). A choice
// goes the File menu's road (setFormatChanger, installed by the program:
// the file saved last goes to the Trash first); the older formats are
// offered only while the document uses them.

#include <functional>
#include <memory>

#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

class GraphDocument;
namespace kit {
class PopUpButton;
}

class ZDIDocumentFormat : public ZDDisclosableInspector {
public:
    explicit ZDIDocumentFormat(const fnd::Value& dictionary);
    ~ZDIDocumentFormat() override;
    std::string nibName() const override { return "DocumentFormat-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "File Format"); }
    static void registerPane();

    // How a format tag reaches a document. Without one the pane sets both
    // settings itself as one undo step.
    using FormatChanger = std::function<void(GraphDocument& document, int tag)>;
    static void setFormatChanger(FormatChanger changer);

    GraphDocument* graphDocument() const;
    // The tag of the document's format (3 without a document).
    int documentFormatForPreferredFileType() const;
    static int formatTagOf(const GraphDocument& document);
    void preferredOutputPopUpAction(kit::Object* sender);
    // Hides the older formats the document does not use, marks the current one.
    bool validateMenuItem(kit::MenuItem& item);

    kit::PopUpButton* preferredOutputPopup = nullptr;

private:
    class Validator;
    std::unique_ptr<kit::View> makeBody();
    std::unique_ptr<Validator> validator_;
    ZDPaneActions actions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
