/*
 * Reads styles from XML, resolves their values through inherited and cascade links, and turns the
 * result into text attributes. A list of named styles is read from top to bottom: each style is
 * built against the context filled so far, flattened, then stored under its name for later ones to
 * use. Lookup and flattening follow the links in the same depth-first order with the same depth
 * limit, so a flattened style answers as the linked one did at that moment. Values stay strings
 * until they are parsed for the text attributes.
 */
#include "ZSStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "ZorvFoundation/ZFXMLParser.h"

void ZSStyle::setCascadeStyle(std::shared_ptr<const ZSStyle> style) {
    // Cleared before the test, so a refused style also drops the previous cascade.
    cascade_.clear();
    // A style that already reaches this one would close a loop of owners.
    if (style && !style->reaches(this)) cascade_.push_back(std::move(style));
}

// Uses its own stack instead of recursion and has no depth limit, unlike valueForKey: a cap here
// could miss a loop that closes further down.
bool ZSStyle::reaches(const ZSStyle* target) const {
    std::vector<const ZSStyle*> pending{this};
    std::set<const ZSStyle*> seen;
    while (!pending.empty()) {
        const ZSStyle* s = pending.back();
        pending.pop_back();
        if (s == target) return true;
        // A style shared by several others is expanded once, which keeps the walk short where
        // links converge.
        if (!seen.insert(s).second) continue;
        for (const auto& i : s->inherited_) pending.push_back(i.get());
        for (const auto& c : s->cascade_) pending.push_back(c.get());
    }
    return false;
}

std::shared_ptr<ZSStyle> ZSStyle::fromXML(const ZFXMLElement& element, const ZSStyleContext* context,
                                          std::vector<std::shared_ptr<const ZSStyle>> cascadeStyles) {
    auto style = std::make_shared<ZSStyle>();
    style->name_ = element.attribute("name");
    for (const ZFXMLElement* child : element.childElements()) {
        if (child->name() == "value") {
            // A value without a key is skipped; when a key occurs twice, the later element wins.
            if (const std::string* key = child->attributeNamed("key"))
                style->values_[*key] = ZFCharacterDataFromElement(child);
        } else if (child->name() == "inherited-style" && context) {
            // Without a context the inherited names are dropped. Order matters: styles named first
            // are asked first.
            if (auto named = context->namedStyle(child->attribute("name"))) style->inherited_.push_back(named);
        }
    }
    for (auto& s : cascadeStyles)
        if (s) style->cascade_.push_back(std::move(s));
    return style;
}

std::optional<std::string> ZSStyle::valueForKey(const std::string& key) const { return valueForKey(key, 0); }

// Goes through the first inherited style with everything behind it before trying the second, and
// reaches the cascade last. An empty string counts as a value and ends the search.
std::optional<std::string> ZSStyle::valueForKey(const std::string& key, int depth) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    // Tested after the own values, so a style exactly 64 links away still answers for itself, but
    // its own links are not followed.
    if (depth >= MaximumCascadeDepth) return std::nullopt;
    for (const auto& s : inherited_)
        if (auto v = s->valueForKey(key, depth + 1)) return v;
    for (const auto& s : cascade_)
        if (auto v = s->valueForKey(key, depth + 1)) return v;
    return std::nullopt;
}

// Since emplace never replaces an entry, visiting styles in valueForKey's order makes the first
// value found for a key the one that stays.
void ZSStyle::collect(std::map<std::string, std::string>& into, int depth) const {
    // Nearest wins: own values first, then the inherited, then the cascade.
    for (const auto& [k, v] : values_) into.emplace(k, v);
    if (depth >= MaximumCascadeDepth) return;
    for (const auto& s : inherited_) s->collect(into, depth + 1);
    for (const auto& s : cascade_) s->collect(into, depth + 1);
}

std::shared_ptr<ZSStyle> ZSStyle::newFlattenedStyle() const {
    auto flat = std::make_shared<ZSStyle>();
    flat->name_ = name_;
    collect(flat->values_, 0);
    return flat;
}

std::shared_ptr<ZSStyleContext> ZSStyleContext::fromXML(const ZFXMLElement& element) {
    auto context = std::make_shared<ZSStyleContext>();
    for (const ZFXMLElement* child : element.childElements()) {
        // Compares distinct names stored so far, so nameless elements and repeated names don't use
        // up the limit.
        if (context->named_.size() >= MaximumNamedStyles) break;
        if (child->name() != ZSStyle::xmlElementName()) continue;
        // Flattened, so that a long chain of named styles costs nothing to resolve later.
        auto style = ZSStyle::fromXML(*child, context.get())->newFlattenedStyle();
        if (!style->name().empty()) context->addNamedStyle(std::move(style));
    }
    return context;
}

std::shared_ptr<const ZSStyle> ZSStyleContext::namedStyle(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
}

// A later style of the same name replaces the earlier one; styles already flattened keep the
// values they copied.
void ZSStyleContext::addNamedStyle(std::shared_ptr<const ZSStyle> style) {
    if (style) named_[style->name()] = std::move(style);
}

namespace {

// Takes the leading number and ignores what follows, so "12pt" gives 12. Text without a leading
// number, infinities and NaN give none.
std::optional<double> number(const std::optional<std::string>& s) {
    if (!s || s->empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s->c_str(), &end);
    if (end == s->c_str() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool yes(const std::optional<std::string>& s) { return s && (*s == "yes" || *s == "true" || *s == "1"); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts "#" with six or eight hex digits, or three or four components from 0 to 1 separated by
// commas or spaces.
std::optional<draw::Color> color(const std::optional<std::string>& s) {
    if (!s || s->empty()) return std::nullopt;
    const std::string& t = *s;
    if (t[0] == '#' && (t.size() == 7 || t.size() == 9)) {
        int c[4] = {0, 0, 0, 255};
        // Each pass reads one pair of digits: "#ff8000" gives 255, 128, 0 and leaves alpha at its
        // preset 255; two more digits would replace it.
        for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
            int hi = hexDigit(t[i + 1]), lo = hexDigit(t[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c[i / 2] = hi * 16 + lo;
        }
        return draw::Color::fromRGB255(c[0], c[1], c[2], c[3]);
    }
    std::string spaced = t;
    for (char& ch : spaced)
        if (ch == ',') ch = ' ';
    std::istringstream in(spaced);
    // Alpha starts at 1, so "1, 0.5, 0" gives an opaque colour.
    double v[4] = {0, 0, 0, 1};
    int n = 0;
    while (n < 4 && in >> v[n]) ++n;
    if (n < 3) return std::nullopt;
    // Out-of-range components are pulled to the nearest bound, so 255 becomes 1 here and is not
    // scaled.
    for (double& x : v) x = std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
    return draw::Color::calibratedRGB(v[0], v[1], v[2], v[3]);
}

}  // namespace

draw::TextAttributes ZSStyledTextStorage::copyTextAttributesFromStyle(const ZSStyle& style) {
    draw::TextAttributes a;
    auto family = style.valueForKey("font/family");
    auto size = number(style.valueForKey("font/size"));
    auto weightText = style.valueForKey("font/weight");
    auto italic = style.valueForKey("font/italic");
    // One of these keys is enough to make a whole font, with defaults for the rest. A size that
    // doesn't parse doesn't count, while a family, weight or italic value counts whatever its
    // text.
    if (family || size || weightText || italic) {
        int weight = draw::FontWeightRegular;
        if (weightText) {
            // The word "bold" or a number from 9 up selects bold; other numbers and unknown words
            // stay regular.
            if (*weightText == "bold") weight = draw::FontWeightBold;
            else if (auto w = number(weightText)) weight = *w >= 9 ? draw::FontWeightBold : draw::FontWeightRegular;
        }
        // Sizes of zero or less, or above 1000, fall back to 12 points.
        double points = size && *size > 0 && *size <= 1000 ? *size : 12.0;
        a.font = draw::Font::withFamily(family && !family->empty() ? *family : "Helvetica", points, weight, yes(italic));
    }
    if (auto c = color(style.valueForKey("font/fill"))) a.foregroundColor = *c;
    // An unknown underline name leaves the attribute unset, as an unknown alignment does below.
    if (auto u = style.valueForKey("underline/style")) {
        if (*u == "single") a.underlineStyle = draw::UnderlineStyle::Single;
        else if (*u == "double") a.underlineStyle = draw::UnderlineStyle::Double;
        else if (*u == "thick") a.underlineStyle = draw::UnderlineStyle::Thick;
    }
    if (auto al = style.valueForKey("text/alignment")) {
        static const std::pair<const char*, draw::TextAlignment> names[] = {
            {"left", draw::TextAlignment::Left},         {"right", draw::TextAlignment::Right},
            {"center", draw::TextAlignment::Center},     {"justified", draw::TextAlignment::Justified},
            {"natural", draw::TextAlignment::Natural}};
        for (const auto& [n, v] : names)
            if (*al == n) {
                draw::ParagraphStyle p;
                p.alignment = v;
                a.paragraphStyle = p;
            }
    }
    return a;
}
