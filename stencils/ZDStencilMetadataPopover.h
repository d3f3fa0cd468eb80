#pragma once
// ZDStencilMetadataPopover: the small transient popover a double click on a
// stencil graphic shows beside it: the graphic's notes and its custom data
// as a table of keys and values, or a grey line saying there is none. One
// shared instance serves the application; showing it for one graphic closes
// the popover shown for the previous one.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
namespace kit {
class Popover;
class View;
}

class ZDStencilMetadataPopover {
public:
    static ZDStencilMetadataPopover& sharedMetadataPopover();

    static constexpr double DefaultWidth = 240;
    static constexpr double DefaultHeight = 230;
    // 240 x 230, wider for a table wider than 180 points (60 points of margins).
    static draw::Size contentSizeForTableWidth(double tableWidth);

    // What the popover shows for a graphic.
    struct Content {
        std::string notes;                                     // empty: none
        std::vector<std::pair<std::string, std::string>> data;  // the custom data, by key
        bool isEmpty() const { return notes.empty() && data.empty(); }
    };
    static Content contentForGraphic(const Graphic& graphic);
    // The height the notes and the table take, margins included, laid out
    // at a popover width; taller than the popover, they scroll.
    static double textHeightForWidth(const Content& content, double width);
    // The width the table's keys and values take.
    static double tableWidth(const Content& content);

    // rect in view's coordinates.
    void showPopoverAtRect(const draw::Rect& rect, kit::View* view, const Graphic& graphic);
    kit::Popover* previouslyPresentedPopover() const { return popover_.get(); }
    void close();

private:
    std::shared_ptr<kit::Popover> popover_;
};
