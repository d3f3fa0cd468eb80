#pragma once
// ZDDravelDocument: the application's document: every drawing, stencil,
// template and diagram style open in a window is one. Besides its base it
// collects the problems met while loading, to be shown once its window is up.

#include <string>
#include <vector>

#include "app/ZDAbstractDocument.h"
#include "foundation/Error.h"

class ZDDravelDocument : public ZDAbstractDocument {
public:
    ZDDravelDocument();
    ~ZDDravelDocument() override;

    // An untitled document with one empty canvas.
    static std::shared_ptr<ZDDravelDocument> makeEmptyDocument(const std::string& type);

    // Problems reported while loading, in report order.
    const std::vector<fnd::Error>& loadWarnings() const { return loadWarnings_; }
    void possiblyCreateLoadWarning(const std::vector<fnd::Error>& warnings);
    // The text of the load-warning sheet: its title and one line per warning.
    std::string loadWarningTitle() const;
    std::string loadWarningText() const;

private:
    std::vector<fnd::Error> loadWarnings_;
};
