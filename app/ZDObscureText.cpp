/*
 * Replaces the readable content of a document's texts with "x" while keeping their outline. The
 * string functions at the bottom of the chain work on UTF-8 and are shared by user data,
 * attributed text and the model objects. A document is walked from the portfolio to its canvases
 * and from each canvas to its graphics, with groups recursing into their members. Names that refer
 * to each other, such as layer names and links to layers, must go through the same string function
 * so that they still match afterwards.
 */
#include "app/ZDObscureText.h"

#include <glib.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/AttributedString.h"

namespace {

bool keeps(gunichar c) {
    // U+0085 is a control character by category, so the switch below would not keep it as a line
    // break; it has to be named here.
    if (g_unichar_isspace(c) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONNECT_PUNCTUATION:
    case G_UNICODE_DASH_PUNCTUATION:
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
    case G_UNICODE_OTHER_PUNCTUATION:
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    // Letters, digits, marks and symbols end here, so "$" and "+" are replaced while "%" and "/"
    // count as punctuation and stay.
    default:
        return false;
    }
}

}  // namespace

// Works character by character: "Zoë, 7%" becomes "xxx, x%", where the two bytes of "ë" give a
// single "x".
std::string ZDObscureString(const std::string& s) {
    std::string out;
    // A character yields its own bytes or one "x", so the result cannot be longer than the input.
    out.reserve(s.size());
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A byte that is not UTF-8 is content too.
            out += 'x';
            // Only one byte is skipped, so reading resumes at the very next one; a three-byte
            // character cut off after two bytes gives "xx".
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        if (keeps(c)) out.append(p, next);
        else out += 'x';
        p = next;
    }
    return out;
}

std::optional<std::string> ZDObscureString(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return ZDObscureString(*s);
}

// Alternates between obscured text and copied tags: "Page <%#%> of 10" becomes "xxxx <%#%> xx xx".
std::string ZDObscureStringKeepingTextTags(const std::string& s) {
    std::string out;
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        std::size_t open = s.find("<%", p);
        if (open == std::string::npos) break;
        // The search starts after the opening mark, so the "%" in "<%>" cannot serve both marks
        // and that text is no tag.
        std::size_t close = s.find("%>", open + 2);
        if (close == std::string::npos) break;
        out += ZDObscureString(s.substr(p, open - p));
        out += s.substr(open, close + 2 - open);
        p = close + 2;
    }
    // Here p stands just after the last complete tag, so the tail includes an unclosed mark:
    // "<%abc" becomes "x%xxx", as "<" is a symbol and "%" punctuation.
    if (p < n) out += ZDObscureString(s.substr(p));
    return out;
}

std::optional<std::string> ZDObscureStringKeepingTextTags(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return ZDObscureStringKeepingTextTags(*s);
}

fnd::Value ZDObscureUserData(const fnd::Value& userData) {
    // Starting from an empty dictionary, not an empty value, gives the result its type even when
    // there is nothing to copy.
    fnd::Value out{fnd::Dictionary{}};
    for (const auto& [key, value] : userData.dictionaryValue()) {
        fnd::Value v = value;
        if (value.isString()) {
            v = fnd::Value(ZDObscureString(value.stringValue()));
        } else if (value.isArray()) {
            fnd::Array a;
            for (const auto& e : value.arrayValue())
                a.push_back(e.isString() ? fnd::Value(ZDObscureString(e.stringValue())) : e);
            v = fnd::Value(std::move(a));
        }
        out.set(ZDObscureString(key), std::move(v));
    }
    return out;
}

// ---- the model objects ---------------------------------------------------------------------


namespace {

// A run's attributes with the link it carries (the user's address) obscured.
draw::TextAttributes obscuredAttributes(draw::TextAttributes attributes) {
    if (attributes.link) attributes.link = ZDObscureString(*attributes.link);
    return attributes;
}

// The text with its characters obscured run by run, each run keeping its
// attributes (but not the addresses of its links).
draw::AttributedString obscureAttributed(const draw::AttributedString& text, bool keepTags) {
    draw::AttributedString out;
    const std::string whole = text.string();
    const std::string obscured = keepTags ? ZDObscureStringKeepingTextTags(whole) : ZDObscureString(whole);
    // Obscuring maps each character to one character, so the runs keep their
    // lengths in characters; rebuild them over the new UTF-16 text.
    draw::AttributedString plain(obscured);
    std::size_t at = 0;
    for (const auto& run : text.runs()) {
        draw::Range r{at, run.range.length};
        // A run that reaches past the new text is cut to what is left: location 8 and length 5
        // over a length of 10 leave 2, and a run starting at or beyond the end gets 0.
        if (r.location + r.length > plain.length()) r.length = plain.length() > at ? plain.length() - at : 0;
        out.append(draw::AttributedString(plain.substring(r).utf16(), obscuredAttributes(run.attributes)));
        at += run.range.length;
    }
    // If the runs did not rebuild the full length, the whole obscured text is used with the
    // attributes at its start, so no text is lost. An empty text has no index 0 to ask, hence the
    // default attributes.
    if (out.length() != plain.length())
        return draw::AttributedString(obscured,
                                      text.empty() ? draw::TextAttributes{} : obscuredAttributes(text.attributesAtIndex(0)));
    return out;
}

}  // namespace

void ZDObscureGraphicText(Graphic& graphic) {
    graphic.setUserData(ZDObscureUserData(graphic.userData()), nullptr);
    if (!graphic.graphicName().empty())
        graphic.setGraphicName(ZDObscureStringKeepingTextTags(graphic.graphicName()), nullptr);
    if (const auto& link = graphic.link()) {
        if (link->linkType() == Link::FileLink) {
            // Slashes and dots are punctuation, so a path keeps its depth: "/home/plans/a.txt"
            // becomes "/xxxx/xxxxx/x.xxx".
            ZDFileReference ref(ZDObscureString(link->fileReference().path()));
            graphic.setLink(Link::linkWithFileReference(ref), nullptr);
        } else if (link->linkType() == Link::URLLink) {
            graphic.setLink(Link::linkWithURLString(ZDObscureString(link->url())), nullptr);
        } else if (link->linkType() == Link::LayersLink && link->layersActionLink()) {
            // Layer names are obscured too: the link keeps naming the same layers.
            auto entries = link->layersActionLink()->entries();
            for (auto& e : entries) {
                e.layerName = ZDObscureString(e.layerName);
                // With the pointer cleared, the entry identifies its layer by the obscured name
                // alone, which equals the one ZDObscureModelText gives the layer.
                e.layer = nullptr;
            }
            graphic.setLink(Link::linkWithLayersActionLink(std::make_shared<LayersActionLink>(std::move(entries))),
                            nullptr);
        }
    }
    // Tags are obscured along with the rest in notes, unlike in the graphic's name and the shape
    // text.
    if (graphic.notes()) graphic.setNotes(obscureAttributed(*graphic.notes(), false), nullptr);
    if (graphic.isSolidGraphic())
        if (TextArea* text = graphic.textArea(); text && !text->isEmpty())
            text->setContents(obscureAttributed(text->editableContents(), true), nullptr);
    if (graphic.isGroup())
        for (const auto& member : static_cast<Group&>(graphic).graphics())
            if (member) ZDObscureGraphicText(*member);
}

void ZDObscureModelText(ZDModel& model) {
    model.setUserData(ZDObscureUserData(model.userData()), nullptr);
    // Titles are obscured without keeping tags; the zoom list in ZDObscureDocumentText has to use
    // the same function to match them.
    model.setSheetTitle(ZDObscureString(model.sheetTitle()), nullptr);
    for (const auto& layer : model.layers())
        if (layer) layer->setName(ZDObscureString(layer->name()), nullptr);
    // The canvas's notes, name and data live in its background graphic.
    if (const auto& background = model.canvasBackgroundGraphic()) ZDObscureGraphicText(*background);
    // The outline style's template: its path and title name the user's files.
    if (!model.outlineStyleURL().empty()) model.setOutlineStyleURL(ZDObscureString(model.outlineStyleURL()), nullptr);
    if (!model.outlineStyleName().empty())
        model.setOutlineStyleName(ZDObscureString(model.outlineStyleName()), nullptr);
}

void ZDObscureDocumentText(ZDPortfolio& portfolio, NativeDocumentInfo* info) {
    portfolio.setUserData(ZDObscureUserData(portfolio.userData()), nullptr);
    // Without info the steps for the creator, modifier and zoom list are skipped and the rest of
    // the document is still obscured.
    if (info) {
        info->creator = ZDObscureString(info->creator);
        info->lastModifier = ZDObscureString(info->lastModifier);
        // The window's zoom list names each canvas by its title: obscured as
        // the titles are, so the entries still match their canvases.
        if (info->windowInfo.isDictionary() && info->windowInfo["ZoomValues"].isArray()) {
            fnd::Array zooms;
            for (fnd::Value entry : info->windowInfo["ZoomValues"].arrayValue()) {
                // Only the leading title changes: ["Canvas 1", 1.5] becomes ["xxxxxx x", 1.5].
                // Entries of another shape are carried over as they are, so the list keeps its
                // length and order.
                if (entry.isArray() && !entry.arrayValue().empty() && entry.arrayValue().front().isString()) {
                    fnd::Array items = entry.arrayValue();
                    items.front() = fnd::Value(ZDObscureString(items.front().stringValue()));
                    entry = fnd::Value(std::move(items));
                }
                zooms.push_back(std::move(entry));
            }
            info->windowInfo.set("ZoomValues", fnd::Value(std::move(zooms)));
        }
    }
    // Linked images keep the path of the user's file.
    for (const auto& image : portfolio.imageReferences())
        if (image && !image->linkedPath().empty()) image->setLinkedPath(ZDObscureString(image->linkedPath()));
    std::vector<std::shared_ptr<ZDModel>> all = portfolio.models();
    all.insert(all.end(), portfolio.masterModels().begin(), portfolio.masterModels().end());
    // Going backwards over the joined list takes the master canvases first: canvases A and B with
    // master M are handled as M, B, A.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!*it) continue;
        ZDObscureModelText(**it);
        // ZDObscureModelText covers only the background graphic, so the canvas's own graphics are
        // visited here.
        for (const auto& g : (*it)->graphics())
            if (g) ZDObscureGraphicText(*g);
    }
}

fnd::Status ZDObscureDocumentAtPath(const std::string& path) {
    ZDPortfolio portfolio;
    NativeDocumentInfo info;
    NativeReadInfo form;
    auto read = readPortfolio(portfolio, path, &info, &form);
    // A failed read returns before anything is written, leaving the file as it was.
    if (!read) return read;
    ZDObscureDocumentText(portfolio, &info);
    // The file type and compression found while reading are handed back to the writer, so the
    // document is stored in the same form.
    return writePortfolio(portfolio, path, NativeWriteOptions{form.fileType, form.compressed}, &info);
}
