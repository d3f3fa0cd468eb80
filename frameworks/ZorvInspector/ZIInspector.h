#pragma once
// ZIInspector: one inspector (a pane or a group of panes) made from a
// configuration dictionary ("identifier", "label", "image", "tabImage",
// "visible", "order"); its view is made on first use.

#include <functional>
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
    // The view leaves the inspector's ownership (to go into a superview);
    // the inspector still answers it from view(). Null when it is not owned.
    std::unique_ptr<kit::View> takeView();
    // Ownership back (a view taken out of its superview).
    void giveBackView(std::unique_ptr<kit::View> view);
    // Called by a view the inspector does not own when it is destroyed.
    void forgetView();

    // ---- making inspectors from configuration dictionaries
    using Maker = std::function<std::shared_ptr<ZIInspector>(const fnd::Value& dictionary)>;
    // Registers the class the dictionaries name under "class".
    static void registerInspectorClass(const std::string& className, Maker maker);
    static void unregisterInspectorClass(const std::string& className);
    static bool isRegisteredInspectorClass(const std::string& className);
    // An inspector of the class named by "class"; null, with one log line,
    // for a dictionary of an unknown class or of the wrong types.
    static std::shared_ptr<ZIInspector> inspectorWithDictionary(const fnd::Value& dictionary);

protected:
    virtual std::unique_ptr<kit::View> loadView();
    // Once, right after loadView made the view (view() answers it).
    virtual void viewDidLoad() {}

private:
    fnd::Value dictionary_;
    std::string identifier_;
    std::unique_ptr<kit::View> ownedView_;
    kit::View* view_ = nullptr;
    int order_ = 0;
    bool visible_ = true;
};
