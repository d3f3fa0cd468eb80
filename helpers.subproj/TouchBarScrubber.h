#pragma once
// TouchBarScrubber: the strip's horizontally scrolling row of small items
// (30 x 30 points, 1 point apart). Its data source gives the number of
// items and a view for each; a click on an item selects it and tells the
// delegate. reloadData asks the data source again.

#include <functional>
#include <memory>

#include "kit/ScrollView.h"

class TouchBarScrubber;

class TouchBarScrubberDataSource {
public:
    virtual ~TouchBarScrubberDataSource() = default;
    virtual long numberOfItemsForScrubber(TouchBarScrubber& scrubber) = 0;
    virtual std::unique_ptr<kit::View> scrubberViewForItemAtIndex(TouchBarScrubber& scrubber, long index) = 0;
};

class TouchBarScrubberDelegate {
public:
    virtual ~TouchBarScrubberDelegate() = default;
    virtual void scrubberDidSelectItemAtIndex(TouchBarScrubber&, long) {}
};

class GraphicView;
class GraphicViewTouchBar;

// What feeds the canvas bar's stencil scrubber (the stencils folder makes it;
// the application installs the maker at start-up).
class TouchBarScrubberController : public TouchBarScrubberDataSource, public TouchBarScrubberDelegate {
public:
    virtual void setGraphicView(GraphicView* view) = 0;       // non-owning
    virtual void setTouchBar(GraphicViewTouchBar* bar) = 0;    // non-owning
    virtual void setScrubber(TouchBarScrubber* scrubber) = 0;  // non-owning
    virtual TouchBarScrubber* scrubber() const = 0;
    // Loads the items before the scrubber first asks for them.
    virtual void loadItems() = 0;
    // The scrubber is about to show (its popover opens).
    virtual void scrubberWillShow() {}

    using Maker = std::function<std::unique_ptr<TouchBarScrubberController>()>;
    static void setMaker(Maker maker);
    static const Maker& maker();
};

class TouchBarScrubber : public kit::ScrollView {
public:
    static constexpr double ItemSize = 30, ItemSpacing = 1;

    explicit TouchBarScrubber(const draw::Rect& frame);
    ~TouchBarScrubber() override;

    TouchBarScrubberDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TouchBarScrubberDataSource* d) { dataSource_ = d; }  // non-owning
    TouchBarScrubberDelegate* delegate() const { return delegate_; }
    void setDelegate(TouchBarScrubberDelegate* d) { delegate_ = d; }  // non-owning

    void reloadData();
    long numberOfItems() const { return count_; }
    // The view of item index (null outside the range).
    kit::View* itemViewAtIndex(long index) const;
    long selectedIndex() const { return selected_; }
    void setSelectedIndex(long index);
    // A click on item index: selects it and tells the delegate.
    void selectItemAtIndex(long index);
    // Times the data were reloaded (the row follows its source).
    int reloadCount() const { return reloads_; }

private:
    TouchBarScrubberDataSource* dataSource_ = nullptr;
    TouchBarScrubberDelegate* delegate_ = nullptr;
    long count_ = 0, selected_ = -1;
    int reloads_ = 0;
};
