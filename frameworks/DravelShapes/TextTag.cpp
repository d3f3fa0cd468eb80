/*
 * Finds "<%name%>" spans with a single scan over UTF-16 text, which the other lookups, the
 * replacement and the change notification all build on. Ranges count UTF-16 units, so UTF-8 input
 * goes through an AttributedString before it is scanned. A change notification walks the
 * portfolio's models down through their groups, gathers the graphics whose text shows an affected
 * tag, then refreshes those.
 */
#include "DravelShapes/TextTag.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextTagCatalog.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"


std::string TextTag::tagString(std::string_view name) { return std::string(Open) + std::string(name) + std::string(Close); }

static const std::u16string Open16 = u"<%";

// Strips spaces and tabs only, so a line break inside a tag stays in its name. A blank name comes
// back empty, and the scan then drops the tag.
static std::string trim(std::string s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

static std::string toUtf8(const std::u16string& s) { return draw::AttributedString(s).string(); }

std::vector<TextTag> TextTag::tagsInString(const std::u16string& text) {
    std::vector<TextTag> out;
    const std::u16string open = u"<%", close = u"%>";
    std::size_t pos = 0;
    while (true) {
        std::size_t a = text.find(open, pos);
        if (a == std::u16string::npos) break;
        // Searching from a + 2 keeps the opener's own "%" from counting towards the closer: "<%>"
        // is no tag.
        std::size_t b = text.find(close, a + 2);
        if (b == std::u16string::npos) break;
        std::size_t nextOpen = text.find(open, a + 2);
        if (nextOpen != std::u16string::npos && nextOpen < b) {
            // "<% a <% b %>": the first opener has no tag of its own.
            pos = nextOpen;
            continue;
        }
        std::string name = trim(toUtf8(text.substr(a + 2, b - a - 2)));
        // In "a <% x %>", a is 2 and b is 7: the name is cut from " x " and the range is {2, 7},
        // delimiters included.
        if (!name.empty()) out.push_back({name, {a, b + 2 - a}});
        pos = b + 2;
    }
    return out;
}

std::vector<TextTag> TextTag::tagsInString(std::string_view utf8) {
    return tagsInString(draw::AttributedString(utf8).utf16());
}

std::string TextTag::tagNameOfString(std::string_view utf8) {
    draw::AttributedString s(utf8);
    auto tags = tagsInString(s.utf16());
    // Text outside the tag, even one space, gives an empty result; spaces inside the delimiters do
    // not matter.
    if (tags.size() == 1 && tags[0].range.location == 0 && tags[0].range.length == s.length()) return tags[0].name;
    return {};
}

draw::AttributedString TextTag::replacingTags(const draw::AttributedString& text,
                                              const std::function<bool(const std::string&, std::string&)>& resolve) {
    draw::AttributedString out = text;
    // Tags are found once, in the original text, so a value that itself contains "<%" is inserted
    // as it is and not expanded again.
    auto tags = tagsInString(text.utf16());
    // Back to front, so earlier ranges stay valid.
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        std::string value;
        if (!resolve || !resolve(it->name, value)) continue;
        draw::TextAttributes attrs = text.attributesAtIndex(it->range.location);
        out.replaceCharacters(it->range, draw::AttributedString(value, attrs));
    }
    return out;
}

void TextTag::notifyOfChangeToTagTypes(unsigned tagTypes, const ZDPortfolio& portfolio) {
    // No text in the program holds a tag opener: none of the portfolio's
    // texts shows a tag, and its graphics need not be walked.
    if (TextArea::areasHoldingTagOpener() == 0) return;
    // A tag counts only when the catalog defines its name and its kinds share a bit with tagTypes;
    // other names are ignored here.
    auto showsKind = [tagTypes](const TextArea& area) {
        for (const TextTag& tag : tagsInString(area.contents().utf16()))
            if (const TextTagDefinition* d = TextTagDefinition::tagNamed(tag.name); d && (d->tagTypes & tagTypes))
                return true;
        return false;
    };
    // The graphics, members of groups included, whose texts show such a
    // tag; most texts hold no tag opener at all and are passed over at once.
    std::vector<Graphic*> showing;
    // The lambda receives itself as self because it cannot name itself to recurse. A group's own
    // text is tested before its members.
    auto visit = [&](auto& self, Graphic* g) -> void {
        if (!g) return;
        if (const TextArea* area = g->textArea(); area && !area->contents().empty() &&
                                                  area->contents().utf16().find(Open16) != std::u16string::npos &&
                                                  showsKind(*area))
            showing.push_back(g);
        if (g->isGroup())
            for (const auto& m : static_cast<Group*>(g)->graphics()) self(self, m.get());
    };
    for (const auto* list : {&portfolio.models(), &portfolio.masterModels()})
        for (const auto& model : *list) {
            if (!model) continue;
            showing.clear();
            for (const auto& g : model->graphics()) visit(visit, g.get());
            // Refreshing waits until the walk of this model is over, so nothing set off by
            // didChange runs while the graphics lists are being iterated.
            for (Graphic* g : showing)
                if (g->textArea()->refreshTags()) g->didChange(GraphicChangeText);
        }
}
