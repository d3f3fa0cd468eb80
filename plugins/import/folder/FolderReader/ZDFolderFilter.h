#pragma once
// ZDFolderFilter: draws a folder hierarchy as a tree: one icon shape per
// file or folder, labelled with its name and linked to it, one line from
// each folder to each of its entries, laid out left to right by the
// canvas's hierarchical layout.
//
// The walk goes level by level, breadth first, within two user defaults:
// "MaximumFileCount" (files and folders drawn, the chosen one included) and
// "MaximumFileDepth" (levels drawn, the chosen folder's included). A level
// that would pass the file count is left out whole and ends the walk. Names
// starting with "." or ending with a carriage return, and names listed in a
// folder's ".hidden" file, are not drawn; packages (folders whose extension
// names a package type) are drawn as files and not opened; symbolic links
// are drawn, never followed.
//
// Window-free: the icons (from the desktop's icon theme) and the options
// panel come from whoever registers the filter, through hooks().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"
#include "draw/Image.h"

class GraphDocument;
class ShapedGraphic;
class ZDPortfolio;

inline constexpr const char* MaximumFileCountKey = "MaximumFileCount";
inline constexpr const char* MaximumFileDepthKey = "MaximumFileDepth";

class ZDFolderFilter : public ZDImportFilter {
public:
    ZDFolderFilter();
    ~ZDFolderFilter() override;

    struct Hooks {
        // The desktop's icon for a file (null when the theme has none).
        std::function<draw::Image::Ptr(const std::string& path)> iconForFile;
        std::function<bool(ZDFolderFilter&)> loadPanel;
        std::function<bool(ZDFolderFilter&)> runPanel;
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
    };
    static Hooks& hooks();

    // The panel's two fields, limited as the panel limits them: the file
    // count to 1..10000, a depth below 3 to 2. Both store the default.
    static std::int64_t maxFileTextFieldAction(std::int64_t value);
    static std::int64_t maxDepthTextFieldAction(std::int64_t value);
    static std::int64_t maximumFileCount();
    static std::int64_t maximumFileDepth();

    fnd::Status setupForURL(const std::string& path, const fnd::Value& settings) override;
    bool settingsAreComplete() override;
    bool loadNib() override;
    bool takeSettingsWithoutPanel() override;
    bool runPanel() override;
    fnd::Status readFromFileWithError() override;

    // The levels a walk of the path finds within the limits (level 0 the path
    // itself); fileCount becomes the number of paths kept.
    static std::vector<std::vector<std::string>> fileArraysFromFile(const std::string& path, std::int64_t& fileCount,
                                                                    std::int64_t depth);
    // Draws the path into `model()` without layout (tests and the benchmark
    // call it directly); answers the number of files drawn.
    std::size_t importFolder(const std::string& path, bool layOut);

    // The plug-in's own pictures for a folder and a file, when the desktop has none.
    static draw::Image::Ptr genericIcon(bool folder);

private:
    std::shared_ptr<ShapedGraphic> buildGraphicsForFile(const std::string& path,
                                                        const std::vector<std::vector<std::string>>& levels,
                                                        std::vector<std::size_t>& cursors, std::size_t depth);
    std::shared_ptr<ShapedGraphic> buildGraphicForFile(const std::string& path);
    std::shared_ptr<ZDPortfolio> documentPortfolio() const;

    struct IconCache;
    std::unique_ptr<IconCache> icons_;
};
