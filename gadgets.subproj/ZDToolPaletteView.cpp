/*
 * Mirrors a StickyMatrix as the segments of a toolbar control and passes presses back to it.
 * Segment i stands for button i, and both presses and menus rely on that. The matrix calls back
 * through two hooks, one that reloads the row and one that opens a tool's menu; a change of system
 * colours reloads it too. The matrix is held weakly, so the methods that use it lock it first and
 * do nothing once it has gone.
 */
#include "gadgets.subproj/ZDToolPaletteView.h"

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "foundation/NotificationCenter.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

ZDToolPaletteView::ZDToolPaletteView(std::shared_ptr<StickyMatrix> matrix) : matrix_(matrix) {
    setTrackingMode(kit::SegmentSwitchTracking::Momentary);
    // Each picture is the whole button (its ground and its tinted tool
    // image), so it is shown at the button's size.
    setImagesAtNaturalSize(true);
    setTarget(this);
    setAction(kit::Selector("toolPaletteSegmentClicked:"));
    // Both hooks capture this, so they must be taken off before the view goes; the destructor does
    // that through detach.
    if (matrix) matrix->setPresenter(this, [this] { reload(); }, [this](StickyButton& b) { showPopUp(b); });
    colorsObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { reload(); });
    reload();
}

ZDToolPaletteView::~ZDToolPaletteView() { detach(); }

const kit::ActionTable& ZDToolPaletteView::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDToolPaletteView>(
        kit::SegmentedControl::actionTable(), {{"toolPaletteSegmentClicked:", &ZDToolPaletteView::segmentClicked}});
    return table;
}

// A second call does nothing more, since the weak pointer is reset. Segments already shown stay,
// but later reloads and presses return early.
void ZDToolPaletteView::detach() {
    if (auto m = matrix_.lock()) m->removePresenter(this);
    matrix_.reset();
}

// Names the tint of the picture, not of the ground behind it: in a light palette an On button has
// a DarkToolColor ground and a LightToolColor picture. Mixed is tinted like Off.
const char* ZDToolPaletteView::toolColorName(kit::ControlState state, bool dark) {
    if (state == kit::ControlState::On) return dark ? "DarkToolColor" : "LightToolColor";
    return dark ? "LightToolColor" : "DarkToolColor";
}

std::shared_ptr<const draw::Image> ZDToolPaletteView::buttonImage(const StickyButton& b, double scale, bool dark) {
    const draw::Rect f = b.frame();
    draw::BitmapOptions options;
    options.scale = scale;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(f.size, options);
    if (!target.ok()) return nullptr;
    draw::Context& c = (*target)->context();
    ZDTool* tool = b.tool();
    const bool divider = tool->isDivider();
    if (!divider) {
        const auto path = draw::BezierPath::roundedRect({0.5, 0.5, f.width() - 1, f.height() - 1}, 5, 5);
        const draw::Color dark_ = draw::Color::named("DarkToolColor").value_or(draw::Color::darkGrayColor());
        const draw::Color light = draw::Color::named("LightToolColor").value_or(draw::Color::whiteColor());
        if (b.state() == kit::ControlState::On) c.fill(path, dark ? light : dark_);
        else if (b.state() == kit::ControlState::Mixed) c.fill(path, draw::Color::grayColor().withAlpha(0.35));
    }
    kit::Image::RenderOptions o;
    // A 22 point picture in a 28 by 28 button starts at (28 - 22) / 2 = 3 on both axes; a
    // divider's picture fills its frame.
    o.size = divider ? f.size : draw::Size{22, 22};
    o.scale = scale;
    // The divider's arrow is tinted as an off button, so it shows on a dark
    // palette as well as on a light one.
    o.tint = draw::Color::named(toolColorName(divider ? kit::ControlState::Off : b.state(), dark))
                 .value_or(draw::Color::blackColor());
    auto& images = kit::ImageRegistry::shared();
    auto picture = images.render(b.isSticky() ? tool->alternateImageName() : tool->imageName(), o);
    // A sticky button whose alternate picture cannot be rendered falls back to the ordinary one;
    // if that fails too, the ground and arrow are still drawn.
    if (!picture) picture = images.render(tool->imageName(), o);
    if (picture)
        c.drawImage(*picture, {(f.width() - o.size.width) / 2, (f.height() - o.size.height) / 2, o.size.width, o.size.height});
    if (tool->hasPopup()) {
        kit::Image::RenderOptions po;
        po.size = {6, 6};
        po.scale = scale;
        po.tint = o.tint;
        if (auto arrow = images.render("PopupArrow", po)) c.drawImage(*arrow, b.popupArrowRect());
    }
    auto image = (*target)->makeImage();
    return image.ok() ? std::shared_ptr<const draw::Image>(*image) : nullptr;
}

void ZDToolPaletteView::reload() {
    auto matrix = matrix_.lock();
    if (!matrix) return;
    const auto& buttons = matrix->buttons();
    const bool dark = kit::appearanceIsDark();
    const double scale = window() ? window()->backingScaleFactor() : 2.0;
    setSegmentCount(static_cast<int>(buttons.size()));
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const StickyButton& b = *buttons[i];
        setWidth(b.frame().width(), i);
        setImage(buttonImage(b, scale, dark), i);
        setToolTip(b.tool()->toolTip(), i);
        // Stays null for a tool without a pop-up or with an empty one, so a menu set here by an
        // earlier reload does not linger.
        std::shared_ptr<kit::Menu> menu;
        if (b.tool()->hasPopup()) {
            menu = std::make_shared<kit::Menu>();
            b.tool()->popupMenu(*menu);
            if (menu->numberOfItems() == 0) menu.reset();
        }
        setMenu(menu, i);
    }
    const draw::Size s = matrix->size();
    // Taken before setFrame so that the sizes can be compared: a matrix of 400 by 24 makes the
    // frame 402 by 28. The handler cannot be set yet during the constructor's reload, so whoever
    // sets it must read the first size from the frame.
    const draw::Size was = frame().size;
    setFrame({frame().origin.x, frame().origin.y, s.width + 2, std::max(s.height, 28.0)});
    setNeedsDisplay(true);
    if (sizeChanged_ && !(frame().size == was)) sizeChanged_(frame().size);
}

// False means that no button matches the segment. A disabled control or segment returns true
// without telling the matrix, so the press counts as handled.
bool ZDToolPaletteView::pressSegment(int segment, draw::Point inSegment) {
    auto matrix = matrix_.lock();
    if (!matrix || segment < 0 || static_cast<std::size_t>(segment) >= matrix->buttons().size()) return false;
    if (!isEnabled() || !isEnabledForSegment(segment)) return true;
    matrix->mouseDownOnButton(*matrix->buttons()[segment], inSegment);
    return true;
}

void ZDToolPaletteView::mouseDown(const kit::Event& e) {
    if (!isEnabled()) return;
    const draw::Point p = locationOf(e);
    const int s = segmentAtPoint(p);
    if (s < 0) return;
    const draw::Rect r = rectForSegment(s);
    // The matrix takes the point from the button's top left. In an unflipped view, with a segment
    // from y 0 to 28, a press at y 22 becomes 28 - 22 = 6.
    pressSegment(s, {p.x - r.minX(), isFlipped() ? p.y - r.minY() : r.maxY() - p.y});
}

void ZDToolPaletteView::showPopUp(StickyButton& button) {
    auto matrix = matrix_.lock();
    if (!matrix) return;
    int index = -1;
    for (std::size_t i = 0; i < matrix->buttons().size(); ++i)
        if (matrix->buttons()[i].get() == &button) index = static_cast<int>(i);
    // The index is -1 for a button the matrix does not hold, and a button added since the last
    // reload may have no segment yet.
    if (index < 0 || index >= segmentCount()) return;
    auto menu = std::make_shared<kit::Menu>();
    button.tool()->popupMenu(*menu);
    if (menu->numberOfItems() == 0) return;
    // The first item opens at the pop-up arrow's corner, in the button's
    // coordinates (measured from its top left).
    const draw::Rect r = rectForSegment(index);
    const double inset = button.popupInset();
    // For a 28 by 28 button with an inset of 2, both offsets are 28 - 6 - 2 = 20.
    const double x = button.frame().width() - 6 - inset, yDown = button.frame().height() - 6 - inset;
    const draw::Point at(r.minX() + x, isFlipped() ? r.minY() + yDown : r.maxY() - yDown);
    // The menu is stored on the segment first, because showMenuForSegment is given only an index.
    setMenu(menu, index);
    showMenuForSegment(index, at);
}

// Handles clicks that arrive as the control's action, which carries no point; mouseDown goes to
// the matrix directly through pressSegment.
void ZDToolPaletteView::segmentClicked(kit::Object*) {
    auto matrix = matrix_.lock();
    const int s = selectedSegment();
    if (!matrix || s < 0 || static_cast<std::size_t>(s) >= matrix->buttons().size()) return;
    StickyButton& b = *matrix->buttons()[s];
    // A click in the middle of the button (the arrow's menu opens on a hold).
    matrix->mouseDownOnButton(b, {b.frame().width() / 2, b.frame().height() / 2});
}
