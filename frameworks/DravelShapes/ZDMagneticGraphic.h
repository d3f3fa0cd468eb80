#pragma once
// ZDMagneticGraphic: the graphics that can carry magnets, the fixed points
// on their outline to which line ends and connected shapes snap. It sits in
// the single-inheritance chain between Graphic and SolidGraphic, so every
// solid (and shaped) graphic is magnetic and lines are not.
//
// Magnets are kept as points relative to the geometric bounds ((-0.5,-0.5)
// the top-left corner, (0.5,0.5) the bottom-right, (0,0) the centre, in
// fractions of the size), so they follow
// resizes; their actual locations follow the graphic's transform.
//
// Magnet tags name standard sets: the cardinal sets 0 none, 1 the middles of
// the four sides, 2 the four corners, 3 sides and corners, 4 top and bottom,
// 5 left and right (6 and 7 none); a tag of 9 or more is (tag - 8) magnets
// spread evenly around the box, starting at the top middle, clockwise. The
// graphic remembers the tag of the set it was given (-1 for its own).

#include <functional>
#include <vector>

#include "DravelShapes/Graphic.h"

class ZDMagneticGraphic : public Graphic {
public:
    bool isMagneticGraphic() const override { return true; }

    // Relative positions (see above).
    const std::vector<draw::Point>& magnetPositions() const { return magnets_; }
    void setMagnetPositions(std::vector<draw::Point> positions, fnd::UndoManager* undoManager);
    const std::vector<draw::Point>& magnets() const { return magnets_; }
    void setMagnets(std::vector<draw::Point> magnets, fnd::UndoManager* undoManager) {
        setMagnetPositions(std::move(magnets), undoManager);
    }
    static std::vector<draw::Point> cardinalMagnetsForTag(int tag);
    std::vector<draw::Point> magnetsWithTag(int tag) const;
    int magnetTag() const { return magnetTag_; }
    // Replaces the magnets; with add they join the present ones, with remove
    // they are taken away from them. The tag follows a replacement by a set
    // of the standard ones.
    void setNewMagnets(std::vector<draw::Point> magnets, bool add, bool remove, fnd::UndoManager* undoManager);
    // A new magnet at a canvas point (constrained, see below); answers its index.
    int createMagnetAtViewLocation(draw::Point point, fnd::UndoManager* undoManger);
    // A canvas point moved onto the outline when it lies within 6 points of
    // it, else kept inside the box; and its relative position.
    draw::Point constrainedMagnetLocation(draw::Point point) const;
    draw::Point relativePositionOfLocation(draw::Point location) const;
    // The magnet nearest to a canvas point (-1 when none).
    int magnetNearestToPoint(draw::Point point) const;

    draw::Point connectionPointForOutsidePoint(draw::Point point, const Connection* connection) const override;

    // The magnets' locations on the canvas.
    std::vector<draw::Point> magnetLocations() const;
    draw::Point locationOfMagnetPosition(draw::Point relative) const;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    // An undo step that sets the tag back (and registers the step that redoes it).
    static std::function<void(Graphic&)> restoreTag(int tag, fnd::UndoManager* undoManager);
    // Direct copies (GraphicCopies.cpp): the base's parts and the magnets.
    bool magneticPartsCopyDirectly() const;
    void copyMagneticPartsInto(ZDMagneticGraphic& copy, GraphicCopier& copier, PropertyListImportContext* context) const;

    std::vector<draw::Point> magnets_;
    int magnetTag_ = -1;
};
