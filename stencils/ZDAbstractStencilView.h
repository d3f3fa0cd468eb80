#pragma once
// ZDAbstractStencilView: what every stencil view shares: the canvas it shows,
// the search string typed into the browser, and the search rule that decides
// which graphics of a canvas match a search (also used by the detail pane).

#include <memory>
#include <string>
#include <vector>

// Posted (object: the view or detail pane controller) when the shapes
// selected in a stencil view changed; the style widget follows them.
inline constexpr const char* StencilSelectionDidChangeNotification = "StencilSelectionDidChangeNotification";

class Graphic;
class ZDModel;

class ZDAbstractStencilView {
public:
    virtual ~ZDAbstractStencilView() = default;

    // The graphics that match the search, in input order, each once: all of
    // them when the canvas's title contains the string; otherwise those whose
    // shape name, label (name, else its short description), text, notes or
    // custom data (keys, then values, space separated) contain it, ignoring case.
    static std::vector<std::shared_ptr<Graphic>> filterGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                const std::string& searchString, const ZDModel* model);

    ZDModel* model() const { return model_; }
    virtual void setModel(ZDModel* model) { model_ = model; }
    const std::string& searchString() const { return search_; }
    virtual void setSearchString(std::string s) { search_ = std::move(s); }
    // The graphics of the canvas the search leaves (all for an empty string).
    std::vector<std::shared_ptr<Graphic>> visibleGraphics() const;

private:
    ZDModel* model_ = nullptr;  // not owned
    std::string search_;
};
