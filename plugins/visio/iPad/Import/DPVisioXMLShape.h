#pragma once
// DPVisioXMLShape: one Visio Shape element read into its cells (in points),
// its group children, picture, connection points, comments, custom
// properties and fields, and the stroke and fill paths of its geometry.
// Master inheritance is not merged in: the record keeps the master's ID and
// the ID of the shape inside it, and the importer resolves the rest.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DPVisioXMLStyleSheet.h"
#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "draw/Image.h"

class VisioXMLElement;
class ZFXMLElement;

// State one import shares among its shape records: decoded pictures by the
// hash of their Base64 text, and the spline under construction.
struct DPVisioXMLShapeContext {
    struct Picture {
        draw::Image::Ptr image;
        std::string extension;
    };
    std::map<std::size_t, Picture> pictures;
    std::optional<std::vector<draw::Point>> splineControlPoints;
    std::int64_t splineDegree = 0;
    // Room for the geometry section being read (its stroke and fill), used again section after section.
    draw::BezierPath sectionStroke, sectionFill;
    // Log lines (diagnostics of damaged pictures); the importer passes them on.
    std::vector<std::string> log;
    // Turns a metafile (EMF or WMF) into PDF bytes (the plug-in's helper); empty
    // when it cannot, with the reason. Unset: metafiles are not converted.
    std::function<fnd::Bytes(const fnd::Bytes& emf, std::string& reason)> convertMetafile;
};

class DPVisioXMLShape {
public:
    DPVisioXMLShape(const VisioXMLElement& element, DPVisioXMLShapeContext& context,
                    const std::optional<std::string>& inheritedMasterID);
    // The same read from a copy of the element.
    DPVisioXMLShape(const ZFXMLElement& element, DPVisioXMLShapeContext& context,
                    const std::optional<std::string>& inheritedMasterID);
    ~DPVisioXMLShape();
    // A copy without children, picture, name or layer membership (drawingScale 0).
    std::unique_ptr<DPVisioXMLShape> copy() const;

    // Local coordinates (points) to canvas coordinates at the drawing scale.
    draw::AffineTransform visioToDravelTransform(double scale, bool includingRotation, bool includingFlip,
                                                 double pageHeight) const;
    // The stroke path, or the outline of the fill path when the stroke path is empty.
    std::optional<draw::BezierPath> strokePath() const;
    const std::optional<draw::BezierPath>& rawStrokePath() const { return strokePath_; }
    const std::optional<draw::BezierPath>& fillPath() const { return fillPath_; }
    void setPaths(std::optional<draw::BezierPath> stroke, std::optional<draw::BezierPath> fill) {
        strokePath_ = std::move(stroke);
        fillPath_ = std::move(fill);
    }

    bool lineIsCurvy = false;
    bool cannotBeRepresentedAsLine = false;
    bool shapeWasOriginallyALineInVisio = false;
    bool imageReadFailed = false;
    std::optional<std::string> shapeID, type, uniqueID, master, masterShape, name;
    std::shared_ptr<const DPVisioXMLStyleSheet> styleSheet;
    std::int64_t resizeMode = 0;
    double pinX = 0, pinY = 0, width = 0, height = 0, locPinX = 0, locPinY = 0;
    std::int64_t flipX = 0, flipY = 0;
    double angle = 0;
    double beginX = 0, beginY = 0;
    std::int64_t displayMode = 1;
    std::vector<std::unique_ptr<DPVisioXMLShape>> shapes;
    double leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    double defaultTabStop = 0;
    std::int64_t verticalAlign = 0;
    std::int64_t lockWidth = 0, lockHeight = 0, lockMoveX = 0, lockMoveY = 0;
    draw::Image::Ptr image;
    double imgOffsetX = 0, imgOffsetY = 0, imgWidth = 0, imgHeight = 0;
    std::uint64_t defaultUnits = 0;
    double drawingScale = 0;
    std::uint64_t geometryCount = 0;
    std::optional<std::string> imageFileExtension;
    // The Text element, sharing the tree it was read from (nothing changes it).
    std::shared_ptr<const VisioXMLElement> textElement;
    DPVisioXMLShape* parent = nullptr;  // the group holding this record (non-owning)
    std::int64_t isTextEditTarget = 0;
    std::optional<std::string> layerMember;
    std::optional<std::map<std::string, std::string>> ixToFields;
    std::optional<std::vector<draw::Point>> magnetPoints;
    std::optional<std::string> comments;
    std::optional<std::map<std::string, std::string>> properties;

private:
    DPVisioXMLShape() = default;
    draw::AffineTransform localTransform(double scale, bool includingRotation, bool includingFlip) const;
    void readForeignData(const VisioXMLElement& shapeElement, DPVisioXMLShapeContext& context);
    void importGeometry(const VisioXMLElement& shapeElement, DPVisioXMLShapeContext& context);

    std::optional<draw::BezierPath> strokePath_, fillPath_;
};
