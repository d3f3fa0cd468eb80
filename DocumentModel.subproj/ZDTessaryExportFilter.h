#pragma once
// ZDTessaryExportFilter: an outline written as the Tessary outliner's XML
// document of version 3 (the "contents.xml" of an outliner package): a
// title column and a note column, and one item per topic with its text
// runs, its fill colour as text background, its notes and its children.
// Reads the live graphics: run it where the document lives.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/AttributedString.h"
#include "foundation/Value.h"

class Graphic;
class ZDModel;
class ZDOutlineNode;
class ZFXMLDocument;

class ZDTessaryExportFilter {
public:
    static constexpr const char* Namespace = "http://www.tessary.com/namespace/Outliner/v3";
    static constexpr const char* DTDPublicID = "-//tessary.com//DTD Outliner 3.0//EN";
    static constexpr const char* DTDSystemID = "http://www.tessary.com/DTDs/Outliner-3.0.dtd";

    // One topic: the graphic it stands for (or none, for a canvas's topic),
    // its text and its children.
    struct Topic {
        std::shared_ptr<Graphic> graphic;
        draw::AttributedString text;
        std::vector<Topic> children;
    };
    // The topic of an outline node and its subtree; its text is the graphic's.
    static Topic topicForNode(const ZDOutlineNode& node);

    // The outline of the graphics of one canvas.
    std::optional<fnd::Bytes> dataForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model);
    // One topic per canvas, titled with it, holding that canvas's outline.
    std::optional<fnd::Bytes> dataForModels(const std::vector<std::shared_ptr<ZDModel>>& models);
    std::optional<fnd::Bytes> dataForTopics(const std::vector<Topic>& topics);

private:
    void writeColumns(ZFXMLDocument& document);
    void writeTopic(const Topic& topic, ZFXMLDocument& document);
    void writeRuns(const draw::AttributedString& text, ZFXMLDocument& document);
    void writeFontStyle(const draw::TextAttributes& attributes, ZFXMLDocument& document);
};
