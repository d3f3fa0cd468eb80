/*
 * Keeps the text tags that show file information in step with the document's path and modification
 * date, and gathers load problems into the text of one warning sheet. The setters update the base
 * class first and then notify, so tags that are re-read see the new values.
 */
#include "app/ZDDravelDocument.h"

#include "DravelShapes/TextTag.h"
#include "DravelShapes/TextTagCatalog.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAColorSpaceManager.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"

ZDDravelDocument::ZDDravelDocument() : colorSpaceManager_(std::make_unique<ZAColorSpaceManager>()) {}
// Defined here, where the colour space manager is a complete type, because the header only
// forward-declares it and unique_ptr needs the full type to delete it.
ZDDravelDocument::~ZDDravelDocument() = default;

void ZDDravelDocument::setFileURL(std::string path) {
    // Compared before the base call, which replaces the stored path and takes the argument by
    // move.
    const bool changed = path != fileURL();
    ZDAbstractDocument::setFileURL(std::move(path));
    if (changed && portfolio() && fnd::RunLoop::isMainThread()) TextTag::notifyOfChangeToTagTypes(TextTagTypeFile, *portfolio());
}

void ZDDravelDocument::setFileModificationDate(std::optional<fnd::Date> date) {
    ZDAbstractDocument::setFileModificationDate(date);
    if (portfolio() && fnd::RunLoop::isMainThread()) TextTag::notifyOfChangeToTagTypes(TextTagTypeFile, *portfolio());
}

std::shared_ptr<ZDDravelDocument> ZDDravelDocument::makeEmptyDocument(const std::string& type) {
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(type);
    doc->makeDefaultContents();
    return doc;
}

void ZDDravelDocument::possiblyCreateLoadWarning(const std::vector<fnd::Error>& warnings) {
    if (warnings.empty()) return;
    // Warnings from several calls accumulate in order, and the sheet is prepared again after each
    // non-empty batch.
    loadWarnings_.insert(loadWarnings_.end(), warnings.begin(), warnings.end());
    createLoadWarning();
}

std::string ZDDravelDocument::loadWarningTitle() const {
    std::string format = fnd::localizedString("There was a problem while loading \"%@\".");
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, displayName());
    return format;
}

std::string ZDDravelDocument::loadWarningText() const {
    std::string text;
    for (std::size_t i = 0; i < loadWarnings_.size(); ++i) {
        // The separator goes between entries, so "A" and "B" give two lines with no trailing
        // break.
        if (i) text += "\n";
        text += loadWarnings_[i].localizedDescription;
    }
    return text;
}
