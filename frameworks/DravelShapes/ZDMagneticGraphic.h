#pragma once
// ZDMagneticGraphic: the graphics that can carry magnets, the fixed points
// on their outline to which line ends and connected shapes snap. It sits in
// the single-inheritance chain between Graphic and SolidGraphic, so every
// solid (and shaped) graphic is magnetic and lines are not.
//
// Magnets are kept as points relative to the geometric bounds ((-1,-1) the
// top-left corner, (1,1) the bottom-right, (0,0) the centre), so they follow
// resizes; their actual locations follow the graphic's transform. The
// editing operations of magnets, connections and their undo come with the
// connection code; this class holds, archives and places them.

#include <vector>

#include "DravelShapes/Graphic.h"

class ZDMagneticGraphic : public Graphic {
public:
    bool isMagneticGraphic() const override { return true; }

    // Relative positions (see above).
    const std::vector<draw::Point>& magnetPositions() const { return magnets_; }
    void setMagnetPositions(std::vector<draw::Point> positions, fnd::UndoManager* undoManager);
    // The magnets' locations on the canvas.
    std::vector<draw::Point> magnetLocations() const;
    draw::Point locationOfMagnetPosition(draw::Point relative) const;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    std::vector<draw::Point> magnets_;
};
