#pragma once
// ZDIDocumentMargins: the document tab's margins pane: the four print
// margins of the document's print information, or the printer's whole
// imageable page instead. A margin that would leave less than one point
// between opposite margins is refused with a beep. A change also gives
// every canvas the printable area as its page, so the page breaks move;
// margins and pages change in one undo step.

#include <memory>

#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

class GraphDocument;
class UnitTextField;

class ZDIDocumentMargins : public ZDDisclosableInspector {
public:
    explicit ZDIDocumentMargins(const fnd::Value& dictionary);
    ~ZDIDocumentMargins() override;
    std::string nibName() const override { return "DocumentMargins-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "Margins"); }
    static void registerPane();

    GraphDocument* graphDocument() const;
    void setMarginsAction(kit::Object* sender);
    void useEntireImageablePageBoundsButtonAction(kit::Object* sender);
    // Whether the field's text leaves at least one point of the page between
    // it and the opposite margin; a refusal beeps and shows the stored margin
    // again.
    bool canAcceptCurrentValueOfField(UnitTextField* field);

    UnitTextField* leftMarginTextField = nullptr;
    UnitTextField* rightMarginTextField = nullptr;
    UnitTextField* topMarginTextField = nullptr;
    UnitTextField* bottomMarginTextField = nullptr;
    kit::TextField* leftMarginLabelTextField = nullptr;
    kit::TextField* rightMarginLabelTextField = nullptr;
    kit::TextField* topMarginLabelTextField = nullptr;
    kit::TextField* bottomMarginLabelTextField = nullptr;
    kit::Button* useEntireImageablePageBoundsButton = nullptr;

    // The page size of the document's canvases for its print information.
    static draw::Size pageSizeForDocument(GraphDocument& document);

private:
    class FieldDelegate;
    std::unique_ptr<kit::View> makeBody();
    // Gives every canvas of the document the page its print information makes.
    void applyPageSize(GraphDocument& document, fnd::UndoManager* um);
    std::unique_ptr<FieldDelegate> delegate_;
    ZDPaneActions actions_;
    fnd::ObserverToken unitObserver_;
};
