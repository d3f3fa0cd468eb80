/*
 * Turns a tree of topics into an outliner XML document. dataForGraphics and dataForModels both ask
 * the LayoutManager for an outline, copy its nodes into Topic values through topicForNode and hand
 * them to dataForTopics. That method writes the column definitions and then one nested item per
 * topic, with writeTopic calling itself for children. The methods share one ZFXMLDocument whose
 * open elements form a stack, so each pushElement needs its popElement in the same method.
 */
#include "DocumentModel.subproj/ZDTessaryExportFilter.h"

#include <cstdio>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "ZorvAppKit/ZAColorXML.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvFoundation/ZFXMLDocument.h"

namespace {

// The order decides the column ids: the note column becomes :0 and the title column :1.
const char* const columnNames[] = {"Notes", "Title"};

// Looks at bits 8 to 10 of an underline style. Any other combination, solid included, gives an
// empty string, and the caller then writes no pattern.
std::string patternName(int style) {
    switch (style & 0x0700) {
    case 0x0100: return "dot";
    case 0x0200: return "dash";
    case 0x0300: return "dash dot";
    case 0x0400: return "dash dot dot";
    default: return {};
    }
}

// Double is tested first because its bits 0x09 include 0x01; the other way round it would be
// reported as single.
std::string lineStyleName(int style) {
    if ((style & 0x09) == 0x09) return "double";
    if (style & 0x01) return "single";
    if (style & 0x02) return "thick";
    return {};
}

}  // namespace

// Copies the node and, by recursion, its subtree. A node without a graphic or without a text area
// still becomes a topic, with empty text, so its children keep their place.
ZDTessaryExportFilter::Topic ZDTessaryExportFilter::topicForNode(const ZDOutlineNode& node) {
    Topic topic;
    topic.graphic = node.graphic();
    if (topic.graphic)
        if (const TextArea* area = topic.graphic->textArea()) topic.text = area->contents();
    for (const auto& child : node.children())
        if (child) topic.children.push_back(topicForNode(*child));
    return topic;
}

std::optional<fnd::Bytes> ZDTessaryExportFilter::dataForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                 ZDModel& model) {
    std::vector<Topic> topics;
    for (const auto& node : LayoutManager::outlineForGraphics(graphics, model, true))
        if (node) topics.push_back(topicForNode(*node));
    return dataForTopics(topics);
}

std::optional<fnd::Bytes> ZDTessaryExportFilter::dataForModels(const std::vector<std::shared_ptr<ZDModel>>& models) {
    std::vector<Topic> topics;
    for (const auto& model : models) {
        if (!model) continue;
        // The canvas topic has no graphic, which makes writeTopic leave out style and note. A
        // canvas without any outline nodes still gets its item.
        Topic canvas;
        canvas.text = draw::AttributedString(std::string_view(model->sheetTitle()));
        std::vector<std::shared_ptr<Graphic>> graphics(model->graphics().begin(), model->graphics().end());
        for (const auto& node : LayoutManager::outlineForGraphics(graphics, *model, true))
            if (node) canvas.children.push_back(topicForNode(*node));
        topics.push_back(std::move(canvas));
    }
    return dataForTopics(topics);
}

std::optional<fnd::Bytes> ZDTessaryExportFilter::dataForTopics(const std::vector<Topic>& topics) {
    ZFXMLDocument document("outline", DTDPublicID, DTDSystemID);
    document.setAttribute("xmlns", Namespace);
    // Text sits in lit elements, where indentation added for layout would become part of it.
    document.setWhitespacePreservingElements({"lit"});
    // Columns go before the root element that holds the items.
    writeColumns(document);
    document.pushElement("root");
    for (const Topic& topic : topics) writeTopic(topic, document);
    document.popElement();
    auto data = document.xmlData();
    if (!data) {
        NOTREACHED();
        return std::nullopt;
    }
    return std::move(*data);
}

void ZDTessaryExportFilter::writeColumns(ZFXMLDocument& document) {
    document.pushElement("columns");
    std::size_t i = 0;
    for (const std::string name : columnNames) {
        const bool title = name == "Title", notes = name == "Notes";
        char id[24];
        std::snprintf(id, sizeof id, ":%zu", i);
        document.pushElement("column", {{"is-outline-column", title ? "yes" : "no"},
                                        {"id", id},
                                        {"is-note-column", notes ? "yes" : "no"},
                                        {"maximum-width", "1000000"},
                                        {"minimum-width", "13"},
                                        {"prints", "yes"},
                                        {"sort", "none"},
                                        {"status-sort", "none"},
                                        {"text-export-width", "40"},
                                        {"width", title ? "200" : "100"},
                                        {"type", "text"}});
        // Column, title, text, p and run are open after this sequence; the five pops below close
        // them from the inside out.
        document.pushElement("title");
        document.pushElement("text");
        document.pushElement("p");
        document.pushElement("run");
        // The note column has no name.
        if (!notes) document.appendElement("lit", name);
        document.popElement();
        document.popElement();
        document.popElement();
        document.popElement();
        document.popElement();
        ++i;
    }
    document.popElement();
}

// Writes one item in a fixed order: style, values, note, children. The fill appears as text
// background only when it draws.
void ZDTessaryExportFilter::writeTopic(const Topic& topic, ZFXMLDocument& document) {
    document.pushElement("item", {{"children-are-sections", "no"}, {"expanded", "yes"}, {"state", "unchecked"}});
    if (topic.graphic)
        if (auto fill = topic.graphic->fillStyle(); fill && fill->draws()) {
            document.pushElement("style");
            document.pushElement("value", {{"key", "text-background-color"}});
            ZAAppendColorXML(fill->color(), document);
            document.popElement();
            document.popElement();
        }
    document.pushElement("values");
    // A single text is written under values although two columns are declared: the notes have an
    // element of their own below.
    writeRuns(topic.text, document);
    document.popElement();
    // Missing and empty notes are treated alike and produce no note element.
    if (topic.graphic && topic.graphic->notes() && !topic.graphic->notes()->string().empty()) {
        document.pushElement("note", {{"expanded", "no"}});
        writeRuns(*topic.graphic->notes(), document);
        document.popElement();
    }
    // One children element per child.
    for (const Topic& child : topic.children) {
        document.pushElement("children");
        writeTopic(child, document);
        document.popElement();
    }
    document.popElement();
}

// All runs share one paragraph element; paragraphs within the text are not split up. Empty text
// leaves an empty paragraph.
void ZDTessaryExportFilter::writeRuns(const draw::AttributedString& text, ZFXMLDocument& document) {
    document.pushElement("text");
    document.pushElement("p");
    for (const auto& run : text.runs()) {
        if (run.range.length == 0) continue;
        std::string content = text.substring(run.range).string();
        document.pushElement("run");
        // The run's style has to stand before its lit element.
        writeFontStyle(run.attributes, document);
        document.pushElement("lit");
        // A linked run becomes a cell that carries its text in the name attribute, so the text is
        // not written a second time as content.
        if (run.attributes.link) document.appendElement("cell", {{"href", *run.attributes.link}, {"name", content}});
        else document.appendString(content);
        document.popElement();
        document.popElement();
    }
    document.popElement();
    document.popElement();
}

void ZDTessaryExportFilter::writeFontStyle(const draw::TextAttributes& a, ZFXMLDocument& document) {
    // Without a usable font nothing is written, not even a colour or underline the run may have.
    if (!a.font || a.font->familyName().empty()) return;
    const draw::Font& font = *a.font;
    const int weight = font.weight();
    const bool bold = weight >= 600;
    // Any weight other than regular counts, so light faces get a font-weight value too, a negative
    // one.
    const bool boldTrait = weight != draw::FontWeightRegular;
    // Text that matches these defaults in every respect gets no style element. An attribute newly
    // written below must be tested here as well, or it is lost for otherwise plain text.
    const bool plain = font.familyName() == "Helvetica" && font.pointSize() == 12 && !font.isItalic() &&
                       (!a.foregroundColor || ZAIsSimilarToColor(*a.foregroundColor, draw::Color::calibratedRGB(1, 1, 1, 1))) &&
                       !boldTrait && (!a.underlineStyle || *a.underlineStyle == draw::UnderlineStyle::None) &&
                       !a.underlineColor && (!a.strikethroughStyle || *a.strikethroughStyle == draw::UnderlineStyle::None) &&
                       !a.strikethroughColor && !a.shadow && (!a.kerning || *a.kerning == 0);
    if (plain) return;
    document.pushElement("style");
    auto value = [&](const char* key, const std::string& content) {
        document.appendElement("value", content, {{"key", key}});
    };
    auto colour = [&](const char* key, const draw::Color& c) {
        document.pushElement("value", {{"key", key}});
        ZAAppendColorXML(c, document);
        document.popElement();
    };
    value("font-family", font.familyName());
    value("font-size", ZFXMLDocument::numberString(font.pointSize()));
    if (a.foregroundColor) colour("font-fill", *a.foregroundColor);
    if (font.isItalic()) value("font-italic", "yes");
    if (boldTrait) {
        // Weights 100..900 as the outliner's -1..1 scale; bold is 0.9.
        const double w = bold ? 0.9 : (weight - draw::FontWeightRegular) / 500.0;
        value("font-weight", ZFXMLDocument::numberString(w * 10));
    }
    // Shared by underline and strikethrough. Bits 0x8109 give the style double, the affinity by
    // word and the pattern dot; strikethrough passes a null affinityKey and so drops the by-word
    // bit.
    auto line = [&](const char* styleKey, const char* colorKey, const char* affinityKey, const char* patternKey,
                    const std::optional<draw::UnderlineStyle>& style, const std::optional<draw::Color>& color) {
        if (!style || *style == draw::UnderlineStyle::None) return;
        const int bits = static_cast<int>(*style);
        value(styleKey, lineStyleName(bits));
        if (color) colour(colorKey, *color);
        if (affinityKey && (bits & 0x8000)) value(affinityKey, "by word");
        if (const std::string p = patternName(bits); !p.empty()) value(patternKey, p);
    };
    line("underline-style", "underline-color", "underline-affinity", "underline-pattern", a.underlineStyle,
         a.underlineColor);
    line("strikethrough-style", "strikethrough-color", nullptr, "strikethrough-pattern", a.strikethroughStyle,
         a.strikethroughColor);
    if (a.shadow) {
        colour("shadow-color", a.shadow->color);
        char offset[64];
        std::snprintf(offset, sizeof offset, "{%g, %g}", a.shadow->offset.width, a.shadow->offset.height);
        value("shadow-offset", offset);
        value("shadow-radius", ZFXMLDocument::numberString(a.shadow->blurRadius));
    }
    // Zero kerning equals the default and is left out.
    if (a.kerning && *a.kerning != 0) value("kerning-adjust", ZFXMLDocument::numberString(*a.kerning));
    document.popElement();
}
