// LayoutInfo: equality, queries and the canvas file's "LayoutInfo" dictionary.
#include <cmath>
#include <cstdlib>
#include <string>

#include "DravelShapes/ZDModel.h"

// Looks up with find, so asking about an unknown graphic adds no entry. AnyRank means no
// constraint: runGraphvizLayout puts such a node in no rank subgraph.
int LayoutInfo::rankForGraphicID(long uid) const {
    auto it = ranks.find(uid);
    return it == ranks.end() ? AnyRank : it->second;
}

// The empty optional keeps a line without a length of its own apart from one stored as 0, which
// the file reader accepts.
std::optional<double> LayoutInfo::lineLengthForLineID(long uid) const {
    auto it = lineLengths.find(uid);
    if (it == lineLengths.end()) return std::nullopt;
    return it->second;
}

// Compares each spacing exactly, with no tolerance. layoutNow and didFirstLayoutPass count too
// although propertyListRepresentation does not write them, so settings read back from a file can
// differ from those saved. A new field has to be added here by hand, or changes to it go
// unnoticed.
bool LayoutInfo::operator==(const LayoutInfo& o) const {
    return engine == o.engine && flags == o.flags && options == o.options && autoStyle == o.autoStyle &&
           layoutTarget == o.layoutTarget && hierarchicalOrientation == o.hierarchicalOrientation &&
           layoutType == o.layoutType && dotRankSep == o.dotRankSep && dotNodeSep == o.dotNodeSep &&
           neatoLineLength == o.neatoLineLength && neatoSeparation == o.neatoSeparation &&
           neatoOverlap == o.neatoOverlap && circoMinDist == o.circoMinDist && twoPiRankSep == o.twoPiRankSep &&
           twopiSeparation == o.twopiSeparation && twopiOverlap == o.twopiOverlap && layoutNow == o.layoutNow && didFirstLayoutPass == o.didFirstLayoutPass &&
           ranks == o.ranks && lineLengths == o.lineLengths;
}

namespace {
// A finite, non-negative spacing from the file, else the fallback.
double spacing(const fnd::Value& v, double fallback) {
    // Both ends of the range are accepted: 0 and 1000 are kept, while -1, 1200 or a NaN give the
    // fallback.
    double d = v.realValue(fallback);
    return std::isfinite(d) && d >= 0 && d <= 1000 ? d : fallback;
}
}  // namespace

// Engine, Flags and AutoLayout are always written; the rest only when they carry something beyond
// the default. fromPropertyList must therefore supply the same defaults for missing keys.
fnd::Value LayoutInfo::propertyListRepresentation() const {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    d.set("Engine", engine);
    d.set("Flags", static_cast<long long>(flags));
    if (!options.isNull()) d.set("Options", options);
    if (autoStyle) d.set("AutoStyle", true);
    d.set("AutoLayout", autoLayout());
    // Settings at their defaults are left out, so files stay as small as before.
    const LayoutInfo defaults;
    // The reader takes a missing LayoutTarget or LayoutType as 0 and a missing
    // HierarchicalOrientation as 1. The member defaults must stay equal to these, or a setting
    // left out here would change on reload.
    if (layoutTarget != defaults.layoutTarget) d.set("LayoutTarget", static_cast<long long>(layoutTarget));
    if (hierarchicalOrientation != defaults.hierarchicalOrientation)
        d.set("HierarchicalOrientation", static_cast<long long>(hierarchicalOrientation));
    if (layoutType != defaults.layoutType) d.set("LayoutType", static_cast<long long>(layoutType));
    if (dotRankSep != defaults.dotRankSep) d.set("DotRankSep", dotRankSep);
    if (dotNodeSep != defaults.dotNodeSep) d.set("DotNodeSep", dotNodeSep);
    if (neatoLineLength != defaults.neatoLineLength) d.set("NeatoLineLength", neatoLineLength);
    if (neatoSeparation != defaults.neatoSeparation) d.set("NeatoSeparation", neatoSeparation);
    if (neatoOverlap) d.set("NeatoOverlap", true);
    if (circoMinDist != defaults.circoMinDist) d.set("CircoMinDist", circoMinDist);
    if (twoPiRankSep != defaults.twoPiRankSep) d.set("TwoPiRankSep", twoPiRankSep);
    if (twopiSeparation != defaults.twopiSeparation) d.set("TwopiSeparation", twopiSeparation);
    if (twopiOverlap) d.set("TwopiOverlap", true);
    if (!ranks.empty()) {
        fnd::Value r = fnd::Value(fnd::Dictionary{});
        // Dictionary keys are strings, so the IDs are written in decimal and parsed back with
        // strtol.
        for (const auto& [uid, rank] : ranks) r.set(std::to_string(uid), static_cast<long long>(rank));
        d.set("Ranks", r);
    }
    if (!lineLengths.empty()) {
        fnd::Value r = fnd::Value(fnd::Dictionary{});
        for (const auto& [uid, length] : lineLengths) r.set(std::to_string(uid), length);
        d.set("LineLengths", r);
    }
    return d;
}

// Starts from the defaults and replaces what the list holds in usable form, so a damaged or
// partial dictionary still gives complete settings.
LayoutInfo LayoutInfo::fromPropertyList(const fnd::Value& p) {
    LayoutInfo l;
    // Any string is taken as it is; runGraphvizLayout turns down a name it does not know with an
    // error.
    if (p["Engine"].isString()) l.engine = p["Engine"].stringValue();
    // Has to come before the AutoLayout step, since assigning the whole mask later would overwrite
    // the automatic bit.
    l.flags = static_cast<unsigned>(p["Flags"].integerValue(0));
    l.options = p["Options"];
    l.autoStyle = p["AutoStyle"].boolValue(false);
    // Older lists have only the automatic bit of the flags.
    if (p.contains("AutoLayout")) l.setAutoLayout(static_cast<int>(p["AutoLayout"].integerValue(0) != 0));
    l.layoutTarget = static_cast<int>(p["LayoutTarget"].integerValue(0));
    long long o = p["HierarchicalOrientation"].integerValue(1);
    // Checked while still a long long, because narrowing first could bring a huge number into
    // range. A stored 7 becomes 1, which rankdir() maps to "TB".
    l.hierarchicalOrientation = o >= 0 && o <= 3 ? static_cast<int>(o) : 1;
    l.layoutType = static_cast<int>(p["LayoutType"].integerValue(0));
    // l still holds the default at this point, so passing the field itself as the fallback keeps
    // that default for a missing or out-of-range spacing.
    l.dotRankSep = spacing(p["DotRankSep"], l.dotRankSep);
    l.dotNodeSep = spacing(p["DotNodeSep"], l.dotNodeSep);
    l.neatoLineLength = spacing(p["NeatoLineLength"], l.neatoLineLength);
    l.neatoSeparation = spacing(p["NeatoSeparation"], l.neatoSeparation);
    l.neatoOverlap = p["NeatoOverlap"].boolValue(false);
    l.circoMinDist = spacing(p["CircoMinDist"], l.circoMinDist);
    l.twoPiRankSep = spacing(p["TwoPiRankSep"], l.twoPiRankSep);
    l.twopiSeparation = spacing(p["TwopiSeparation"], l.twopiSeparation);
    l.twopiOverlap = p["TwopiOverlap"].boolValue(false);
    if (p["Ranks"].isDictionary())
        for (const auto& [k, v] : p["Ranks"].dictionaryValue()) {
            char* end = nullptr;
            long uid = std::strtol(k.c_str(), &end, 10);
            // The whole key must be a number: "12" is read as 12, but "12a" stops at the letter
            // and is dropped. A rank that is not a number is dropped too, leaving the graphic at
            // AnyRank.
            if (end && *end == 0 && v.isNumber()) l.ranks[uid] = static_cast<int>(v.integerValue(AnyRank));
        }
    if (p["LineLengths"].isDictionary())
        for (const auto& [k, v] : p["LineLengths"].dictionaryValue()) {
            char* end = nullptr;
            long uid = std::strtol(k.c_str(), &end, 10);
            if (end && *end == 0) {
                // -1 lies outside what spacing() accepts, so it can only mean a bad value. A
                // length of 2.5 is stored; 5000 comes back as -1 and the line gets no entry
                // instead of an invented length.
                double len = spacing(v, -1);
                if (len >= 0) l.lineLengths[uid] = len;
            }
        }
    return l;
}
