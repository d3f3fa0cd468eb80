#pragma once
// ZIInspector: one inspector (a pane or a group of panes) made from a
// configuration dictionary ("identifier", "label", "image", "tabImage",
// "visible", "order"); its view is made on first use.

#include <memory>
#include <string>

#include "foundation/Value.h"

namespace kit {
class View;
}

class ZIInspector {
public:
    explicit ZIInspector(const fnd::Value& dictionary);
    virtual ~ZIInspector();
    ZIInspector(const ZIInspector&) = delete;
    ZIInspector& operator=(const ZIInspector&) = delete;

    const std::string& identifier() const { return identifier_; }
    const fnd::Value& dictionary() const { return dictionary_; }
    // The name users see: the dictionary's "label", else the identifier.
    virtual std::string displayName() const;
    int defaultOrderingWithinGroup() const { return order_; }
    void setDefaultOrderingWithinGroup(int n) { order_ = n; }
    bool isVisible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }

    kit::View* view();
    bool isViewLoaded() const { return view_ != nullptr; }

protected:
    virtual std::unique_ptr<kit::View> loadView();

private:
    fnd::Value dictionary_;
    std::string identifier_;
    std::unique_ptr<kit::View> view_;
    int order_ = 0;
    bool visible_ = true;
};
