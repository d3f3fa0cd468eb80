#pragma once
// kit::RulerView: a ruler beside a scroll view's clip view, measuring the
// client view (the document view unless set) in named units.
//
// Geometry. The ruler's own coordinates are plain points of its frame (never
// scrolled or scaled). A horizontal ruler is flipped (y grows downwards, away
// from its top edge); a vertical ruler is flipped when its client view is. A
// location along a horizontal ruler is an x, along a vertical ruler a y, in
// those coordinates; the ruler maps client-view
// coordinates to them through the view hierarchy, so its marks follow the
// scroll view's scrolling and magnification. The ruler redraws when the clip
// view scrolls or zooms (ScrollView::reflectScrolledClipView).
//
// Across its thickness a ruler holds, from its outer edge inwards: the area
// reserved for the accessory view, the area reserved for markers, then the
// rule (ruleThickness: hash marks and labels) beside the content. In a
// horizontal ruler that is from y = 0 down to its maximum y; in a vertical
// one from x = 0 to its maximum x.
//
// Units. A unit has a name ("Inches"), an abbreviation ("in"), its size in
// points, and two cycles of factors: stepUpCycle says how label spacing grows
// (in units) when labels would crowd, stepDownCycle how one labelled interval
// is subdivided into smaller marks while they stay far enough apart.
// "Points", "Inches", "Centimeters" and "Picas" are built in; registerUnit
// adds more (or replaces one of the same name).

#include <memory>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "kit/View.h"

namespace draw {
class Image;
}

namespace kit {

class ScrollView;
class RulerView;
class RulerMarker;

// What a ruler asks its client view: a client view that implements this
// interface gets the ruler's clicks and decides about its markers.
class RulerClient {
public:
    virtual ~RulerClient() = default;
    // A click in the ruler outside any marker; true when the client took it.
    virtual bool rulerViewUsurpMouseDown(RulerView&, const struct Event&) { return false; }
    // The click when nobody usurped it.
    virtual void rulerViewHandleMouseDown(RulerView&, const struct Event&) {}
    virtual bool rulerViewShouldMoveMarker(RulerView&, RulerMarker&) { return true; }
    // The location a dragged marker goes to (client coordinates along the axis).
    virtual double rulerViewWillMoveMarker(RulerView&, RulerMarker&, double location) { return location; }
    virtual void rulerViewDidMoveMarker(RulerView&, RulerMarker&) {}
    // Dragged off the ruler: whether the marker goes away.
    virtual bool rulerViewShouldRemoveMarker(RulerView&, RulerMarker&) { return false; }
    virtual void rulerViewDidRemoveMarker(RulerView&, RulerMarker&) {}
};

// A marker on a ruler: an image at a location in the client view's
// coordinates along the axis, drawn in the marker area with imageOrigin (a
// point of the image, from its bottom left) on the rule's baseline. Markers
// are shared (std::make_shared); the ruler holds the ones it shows.
class RulerMarker : public std::enable_shared_from_this<RulerMarker> {
public:
    RulerMarker(RulerView* ruler, double location, std::shared_ptr<const draw::Image> image, draw::Point imageOrigin);
    RulerView* ruler() const { return ruler_; }
    double markerLocation() const { return location_; }
    void setMarkerLocation(double location);
    const std::shared_ptr<const draw::Image>& image() const { return image_; }
    draw::Point imageOrigin() const { return imageOrigin_; }
    bool isMovable() const { return movable_; }
    void setMovable(bool on) { movable_ = on; }
    bool isRemovable() const { return removable_; }
    void setRemovable(bool on) { removable_ = on; }
    // Where the image lies in the ruler's coordinates.
    draw::Rect imageRectInRuler() const;
    // Follows the pointer from a mouse down until the button goes up (events
    // from the application's queue), asking the ruler's client; true when the
    // marker moved or was removed.
    bool trackMouse(const struct Event& mouseDown, bool adding);

private:
    friend class RulerView;
    RulerView* ruler_;
    double location_;
    std::shared_ptr<const draw::Image> image_;
    draw::Point imageOrigin_;
    bool movable_ = true, removable_ = false;
};

enum class RulerOrientation { Horizontal = 0, Vertical = 1 };

struct RulerUnit {
    std::string name;
    std::string abbreviation;
    double unitToPoints = 1;
    std::vector<double> stepUpCycle;    // factors > 1
    std::vector<double> stepDownCycle;  // factors < 1
};

// One hash mark: location in the ruler's coordinates along its axis; level 0
// marks carry a label (the value in units from the origin).
struct RulerHashMark {
    double location = 0;
    int level = 0;
    std::string label;
};

class RulerView : public View {
public:
    RulerView(ScrollView* scrollView, RulerOrientation orientation);
    ~RulerView() override;

    // ---- units
    static void registerUnit(const std::string& name, const std::string& abbreviation, double unitToPoints,
                             std::vector<double> stepUpCycle, std::vector<double> stepDownCycle);
    // The registered unit of that name, or null.
    static const RulerUnit* unitNamed(const std::string& name);
    const std::string& measurementUnits() const { return units_; }
    // Switches to a registered unit; false (and no change) for an unknown name.
    bool setMeasurementUnits(const std::string& name);

    // ---- configuration
    ScrollView* scrollView() const { return scrollView_; }
    void setScrollView(ScrollView* s);  // non-owning
    RulerOrientation orientation() const { return orientation_; }
    void setOrientation(RulerOrientation o);
    double ruleThickness() const { return ruleThickness_; }
    void setRuleThickness(double t);
    double reservedThicknessForMarkers() const { return markerThickness_; }
    void setReservedThicknessForMarkers(double t);
    double reservedThicknessForAccessoryView() const { return accessoryThickness_; }
    void setReservedThicknessForAccessoryView(double t);
    // The thickness the scroll view gives the ruler: rule, markers and accessory.
    double requiredThickness() const;
    // Where the rule band begins across the thickness (ruler coordinates):
    // the accessory and marker thicknesses.
    double baselineLocation() const;
    bool isFlipped() const override;

    // Where zero lies, in the client view's coordinates along the axis.
    double originOffset() const { return originOffset_; }
    void setOriginOffset(double offset);

    // The view the ruler measures (non-owning); the scroll view's document view when null.
    View* clientView() const;
    void setClientView(View* client) { client_ = client; invalidateHashMarks(); }

    // The client as a RulerClient, when it is one.
    RulerClient* rulerClient() const;

    // ---- markers
    const std::vector<std::shared_ptr<RulerMarker>>& markers() const { return markers_; }
    void setMarkers(std::vector<std::shared_ptr<RulerMarker>> markers);
    void addMarker(std::shared_ptr<RulerMarker> marker);
    void removeMarker(RulerMarker* marker);
    // A click on a marker tracks it; otherwise the client may usurp the click
    // or handle it.
    void mouseDown(const struct Event& e) override;

    View* accessoryView() const { return accessory_; }
    // The ruler keeps the view as a subview in its accessory area (null removes it).
    void setAccessoryView(std::unique_ptr<View> view);

    // ---- ruler lines
    // Erases a temporary line at oldLocation and draws one at newLocation (ruler
    // coordinates along the axis); -1 for either means none.
    void moveRulerlineFromLocation(double oldLocation, double newLocation);
    const std::vector<double>& rulerlineLocations() const { return rulerlines_; }

    // ---- hash marks
    // Recomputes the marks (after the units, magnification or client changed) and redraws.
    void invalidateHashMarks();
    // The distance between labels and between the finest marks, in units, at
    // the current scale.
    double labelSpacingInUnits() const;
    double markSpacingInUnits() const;
    // Client-view points per ruler point along the axis is 1/scale: scale is
    // ruler points per client point (the magnification through the hierarchy).
    double clientScale() const;
    // The marks lying in the given span of ruler locations, by location, labelled ones with their text.
    std::vector<RulerHashMark> hashMarksInRange(double from, double to) const;
    // Converts between client-view coordinates along the axis and ruler locations.
    double locationForClientCoordinate(double c) const;
    double clientCoordinateForLocation(double location) const;

    // ---- drawing
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    virtual void drawHashMarksAndLabelsInRect(const draw::Rect& rect, draw::Context& context);
    bool isOpaque() const override { return true; }
    // The fill behind the whole ruler.
    virtual draw::Color backgroundColor() const;
    void setFrame(const draw::Rect& frame) override;

    // Smallest distances, in ruler points, between labels and between marks.
    static constexpr double MinimumLabelDistance = 40;
    static constexpr double MinimumMarkDistance = 5;

private:
    struct Spacing {
        double labelUnits = 1;
        std::vector<double> levelUnits;  // [0] = labelUnits, then finer
    };
    Spacing spacing() const;
    draw::Rect lineRect(double location) const;
    void layoutAccessory();
    std::string labelFor(double units, double labelStep) const;

    ScrollView* scrollView_ = nullptr;
    RulerOrientation orientation_;
    std::string units_ = "Inches";
    double ruleThickness_ = 16, markerThickness_ = 15, accessoryThickness_ = 0;
    double originOffset_ = 0;
    View* client_ = nullptr;
    View* accessory_ = nullptr;
    std::vector<double> rulerlines_;
    std::vector<std::shared_ptr<RulerMarker>> markers_;
};

}  // namespace kit
