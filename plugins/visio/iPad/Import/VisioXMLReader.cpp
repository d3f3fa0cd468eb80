#include "VisioXMLReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZorvFoundation/ZFXMLSAXReading.h"

VisioXMLReaderTarget::~VisioXMLReaderTarget() = default;

namespace {

bool isWhitespaceOnly(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// The lengths of the names the parser hands over, kept by their address.
// The parser holds every element and attribute name once, in its dictionary,
// for the whole parse: one address is always the same name, so its length is
// measured once instead of at every element (a document has a few dozen
// names and hundreds of thousands of elements). A slot taken by another name
// is measured again, so any address reads its own length.
class NameLengths {
public:
    std::string_view operator()(const xmlChar* name) {
        if (!name) return {};
        // The names lie side by side in the dictionary ("X" and "Y" within
        // a few bytes): the address is mixed, so neighbours take other slots.
        const std::uint64_t mixed = std::uint64_t(reinterpret_cast<std::uintptr_t>(name)) * 0x9E3779B97F4A7C15u;
        Slot& slot = slots_[mixed >> (64 - bits)];
        if (slot.name != name) {
            slot.name = name;
            slot.length = std::strlen(reinterpret_cast<const char*>(name));
        }
        return {reinterpret_cast<const char*>(name), slot.length};
    }

private:
    static constexpr int bits = 8;
    static constexpr std::size_t size = std::size_t(1) << bits;
    struct Slot {
        const xmlChar* name = nullptr;
        std::size_t length = 0;
    };
    Slot slots_[size];
};

// One read: text is gathered until the next element, end, comment,
// processing instruction or entity reference, as a tree would hold it.
class Read final : public ZFXMLSAXReader<Read> {
public:
    explicit Read(VisioXMLReaderTarget& target) : target_(target) {}

    fnd::Status run(std::string_view data) { return parse(data); }

private:
    friend class ZFXMLSAXReader<Read>;

    void start(const xmlChar* localname, int nbAttributes, const xmlChar** attributes) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            ++unparsedDepth_;
            return;
        }
        breakText();
        const std::string_view name = nameOf_(localname);
        // (localname, prefix, URI, value, end) for each attribute; the
        // strings of the list are assigned again, so they keep their room
        // (whatever list the target swapped in).
        const std::size_t count = nbAttributes > 0 ? static_cast<std::size_t>(nbAttributes) : 0;
        attributes_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            attributes_[i].first.assign(nameOf_(a[0]));
            const char* value = reinterpret_cast<const char*>(a[3]);
            const char* valueEnd = reinterpret_cast<const char*>(a[4]);
            // A value without a reference is taken as it stands, as attributeValue takes it.
            const std::size_t length = static_cast<std::size_t>(valueEnd - value);
            if (length == 0 || !std::memchr(value, '&', length)) attributes_[i].second.assign(value, length);
            else attributeValue(value, valueEnd, attributes_[i].second);
        }
        const ZFXMLElementBehavior behavior = target_.behaviorForElement(name);
        if (behavior == ZFXMLElementBehavior::Skip) {
            skipDepth_ = 1;
            return;
        }
        target_.startElement(name, attributes_);
        if (behavior == ZFXMLElementBehavior::Unparsed) {
            unparsedDepth_ = 1;
            contents_.clear();
            return;
        }
        openKeepsWhitespace_.push_back(name == std::string_view("Text"));
    }
    void end() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            if (--unparsedDepth_ == 0) target_.endUnparsedElement(contents_);
            return;
        }
        breakText();
        if (openKeepsWhitespace_.empty()) return;
        openKeepsWhitespace_.pop_back();
        target_.endElement();
    }
    void characters(const char* s, std::size_t n) {
        if (skipDepth_ > 0) return;
        if (unparsedDepth_ > 0) {
            contents_.append(s, n);
            return;
        }
        if (!openKeepsWhitespace_.empty()) text_.append(s, n);
    }
    void breakText() {
        if (text_.empty() || skipDepth_ > 0 || unparsedDepth_ > 0) return;
        if (openKeepsWhitespace_.back() || !isWhitespaceOnly(text_)) target_.addString(text_);
        text_.clear();
    }

    VisioXMLReaderTarget& target_;
    NameLengths nameOf_;
    // For each open, parsed element: whether it keeps whitespace-only text (a Text element).
    std::vector<unsigned char> openKeepsWhitespace_;
    ZFXMLAttributes attributes_;  // the element being started's
    int skipDepth_ = 0;           // inside a skipped element: elements open in it
    int unparsedDepth_ = 0;       // inside an element delivered unparsed: the same
    std::string contents_;
    std::string text_;  // the run of text under way
};

}  // namespace

fnd::Status readVisioXML(std::string_view data, VisioXMLReaderTarget& target) {
    Read read(target);
    return read.run(data);
}
