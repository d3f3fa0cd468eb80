#pragma once
// NibFilter: opens Interface Builder nibs as diagrams. The nib is not read
// here: Apple's ibtool is run on it ("ibtool --all FILE", the file one
// argument, no shell) and the property list it prints is drawn: a title bar
// and view graphics per window, a graphic per view or control, a round icon
// per other top-level object, and a line per outlet (blue, layer
// "Outlets"), action (red, "Actions") and next-key-view connection (green,
// "Next Key View"); the lines leaving a window are routed through a channel
// at x = 200 to the icons at x = 20.
//
// The tool's path is the user default "IBToolPath" (default /usr/bin/ibtool).
// Linux has no ibtool: a missing tool is reported as such. The tool's
// output is read up to 64 MB.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

#include "NibControlPictures.h"

class Graphic;
class GraphDocument;
class ImageReference;
class LineGraphic;
class ShapedGraphic;
class ZDPortfolio;

inline constexpr const char* IBToolPathKey = "IBToolPath";
inline constexpr const char* DefaultIBToolPath = "/usr/bin/ibtool";

class NibFilter : public ZDImportFilter {
public:
    NibFilter();
    ~NibFilter() override;

    struct Hooks {
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
    };
    static Hooks& hooks();

    static constexpr std::size_t MaximumOutputSize = 64u << 20;
    static constexpr int MaximumHierarchyDepth = 200;

    // The tool's path: the user default, else /usr/bin/ibtool.
    static std::string ibtoolPath();

    struct ToolRun {
        int status = -999;    // the exit status; -999 when it never ran
        std::string output;   // what it printed on its standard output
        std::string failure;  // why it could not run (empty when it ran)
    };
    // Runs the tool with "--all" and the file; the file is one argument.
    static ToolRun runTool(const std::string& tool, const std::string& file);
    static fnd::Error ibToolReadErrorAtPath(const std::string& tool, int status, const std::string& reason);

    bool loadNib() override { return false; }
    fnd::Status readFromFileWithError() override;

    // Draws the tool's output into `model()` (tests and the fuzzer call it directly).
    fnd::Status importProperties(const fnd::Value& properties);

    // Read from the graphics made (the tests).
    Graphic* graphicForObject(const std::string& identifier) const;
    const std::vector<std::shared_ptr<Graphic>>& topLevelObjects() const { return topLevelObjects_; }
    const std::vector<std::vector<std::shared_ptr<Graphic>>>& viewGroups() const { return viewGroups_; }
    const std::vector<std::shared_ptr<LineGraphic>>& connectionLines() const { return lines_; }

private:
    std::string typeForObject(const std::string& identifier) const;
    const fnd::Value& objectProperties(const std::string& identifier) const;
    void buildObjects();
    std::shared_ptr<ShapedGraphic> buildGraphicForObject(const std::string& identifier);
    std::shared_ptr<ShapedGraphic> buildGraphicForTopObject(const std::string& identifier, std::string label);
    std::shared_ptr<ShapedGraphic> buildGraphicForWindow(const std::string& identifier);
    std::shared_ptr<ShapedGraphic> buildGraphicForView(const std::string& identifier, Graphic* super,
                                                       const draw::Rect& cellFrame, const fnd::Value& node);
    void parseViewHierarchy(const fnd::Value& node, Graphic* super, std::vector<std::shared_ptr<Graphic>>& group, int depth);
    void parseCells(const fnd::Value& node, draw::Size cell, draw::Size spacing, Graphic& matrix,
                    std::vector<std::shared_ptr<Graphic>>& group);
    void parseTabs(const fnd::Value& node, const draw::Rect& bounds, int depth);
    bool parseScrollViewForTableView(const fnd::Value& node, const draw::Rect& bounds,
                                     std::vector<std::shared_ptr<Graphic>>& group);
    void buildConnections();
    void explodeViewGroupConnections();
    double explodeConnectionsInGraphics(const std::vector<std::shared_ptr<Graphic>>& group, double minimumY);
    void positionTopLevelObjects();
    void setLabelPositions();
    std::shared_ptr<ImageReference> iconImage(int kind);
    std::shared_ptr<ZDPortfolio> documentPortfolio() const;
    void registerGraphic(const std::string& identifier, const std::shared_ptr<Graphic>& graphic);

    fnd::Value properties_;
    std::map<std::string, std::shared_ptr<Graphic>> objectToShapeMapping_;
    std::vector<std::shared_ptr<Graphic>> topLevelObjects_;
    std::vector<std::vector<std::shared_ptr<Graphic>>> viewGroups_;
    std::vector<std::shared_ptr<LineGraphic>> lines_;
    std::shared_ptr<ImageReference> images_[3];
    NibControlPictures pictures_;
    // Gives g the picture (stroke and fill off); false when there is none.
    bool setPicture(ShapedGraphic& g, const NibControlLook& look);
    double nextTopLevelY_ = 75;
    double nextWindowY_ = 20;
};
