#pragma once
// ZDPBFilter: opens Xcode and Project Builder projects and frameworks as
// class diagrams of their Objective-C headers: a shape per class, category
// and protocol, lines for inheritance (default stroke), categories (blue)
// and protocol conformance (red), optional tables listing instance variables
// and methods, and subgraphs for the project's groups below the second
// level; the canvas is then laid out by dot.
//
// Seven flags choose what is shown; each is kept in the import's settings
// and in the user defaults under its key, and scripts pass it by its
// argument name (see the table in the .cpp). Window-free: the options panel
// comes from whoever registers the filter, through hooks().

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"
#include "ZorvObjCParser/ObjCProject.h"
#include "draw/Color.h"

class Graphic;
class GraphDocument;
class LineGraphic;
class ShapedGraphic;
class ZDPortfolio;

inline constexpr const char* ShowCategoriesKey = "PBShowCategories";
inline constexpr const char* ShowProtocolsKey = "PBShowProtocols";
inline constexpr const char* ShowOutsideClassesKey = "PBShowOutsideClasses";
inline constexpr const char* ShowMethodsKey = "PBShowMethods";
inline constexpr const char* ShowAttributesKey = "PBShowAttributes";
inline constexpr const char* MethodTypeKey = "PBShowMethodTypes";
inline constexpr const char* AttributeTypeKey = "PBShowAttributeTypes";

class ZDPBFilter : public ZDImportFilter {
public:
    ZDPBFilter();
    ~ZDPBFilter() override;

    struct Hooks {
        std::function<bool(ZDPBFilter&)> loadPanel;
        std::function<bool(ZDPBFilter&)> runPanel;
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
    };
    static Hooks& hooks();

    // The seven keys, in the panel's order.
    static const std::vector<std::string>& flagKeys();
    // The script argument name of each key (same order).
    static const std::vector<std::string>& scriptArguments();
    // The script's arguments copied into settings under their keys.
    static fnd::Value copySettingsFromCommand(fnd::Value settings, const fnd::Value& arguments);
    // A scripting command's settings: the base class's, then the arguments above.
    fnd::Value copySettings(fnd::Value settings, const fnd::Value& commandArguments) const override;

    // This import's value when given, else the user default.
    bool flagForKey(const std::string& key) const;
    // Stores the value for this import and as the user default (the panel's check boxes).
    void setFlag(bool on, const std::string& key);

    fnd::Status setupForURL(const std::string& path, const fnd::Value& settings) override;
    bool settingsAreComplete() override;
    bool loadNib() override;
    bool takeSettingsWithoutPanel() override;
    bool runPanel() override;
    fnd::Status readFromFileWithError() override;

    // Builds the diagram of the projects into `model()` (the main project
    // first); without layout when layOut is false (tests, the fuzzer).
    fnd::Status importProjects(std::vector<std::shared_ptr<ObjCProject>> projects, bool layOut);

    // The seed of the random origins (fixed per import unless set).
    void setRandomSeed(unsigned seed) { random_.seed(seed); }

    // Read from the graphics made (the tests).
    Graphic* graphicNamed(const std::string& classOrCategory) const;
    Graphic* protocolGraphicNamed(const std::string& name) const;

private:
    struct Relationship {
        std::string kind;
        std::shared_ptr<Graphic> nearEnd;
        std::string farName;
    };

    void addLinesAndOthersToModelWithEqualWidths();
    std::shared_ptr<ShapedGraphic> createShapeForClass(const std::string& name);
    std::shared_ptr<ShapedGraphic> createShapeForClassCategory(const std::string& name, const std::string& category);
    std::shared_ptr<Graphic> createShapeForProtocol(const ObjCProtocol& protocol);
    std::shared_ptr<ShapedGraphic> graphicForInterface(const std::vector<ObjCMethodDeclaration>& methods);
    std::shared_ptr<ShapedGraphic> graphicForInterfaceVariables(const ObjCInterface& interface);
    std::shared_ptr<Graphic> graphicForClass(const std::string& name);
    std::shared_ptr<Graphic> graphicForProtocol(const std::string& name);
    void setMagnetsForGraphic(Graphic& graphic);
    std::shared_ptr<LineGraphic> createConnection(Graphic& nearEnd, Graphic& farEnd, const draw::Color* color);
    void addProtocolsForGraphic(const std::shared_ptr<Graphic>& graphic, const ObjCInterface& interface);
    void processProject();
    void resolveUnresolvedRelationships();
    void reattachLinesToTables();
    // A subgraph, or the loose members for the enclosing group.
    std::vector<std::shared_ptr<Graphic>> createSubgraphs(const ObjCGroup& group, int level);
    std::shared_ptr<Graphic> makeTable(std::vector<std::shared_ptr<Graphic>> rows);
    std::shared_ptr<ZDPortfolio> documentPortfolio() const;

    fnd::Value flagSettings_;
    std::map<std::string, std::shared_ptr<Graphic>> classDictionary_;
    std::map<std::string, std::shared_ptr<Graphic>> protocolDictionary_;
    std::map<const Graphic*, std::string> headerOfGraphic_;
    std::vector<Relationship> unresolved_;
    std::vector<std::shared_ptr<Graphic>> placedOthers_, placedLines_;
    std::vector<std::shared_ptr<ObjCProject>> projects_;
    draw::Color fillColor_ = draw::Color::whiteColor();
    std::shared_ptr<ObjCProject> project_;
    bool showClassesOutsideTheProject_ = false;
    std::minstd_rand random_{1};
};
