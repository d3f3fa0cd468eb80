// XML property lists: reading never crashes, and what reads writes back
// into XML that reads again. The quick reader accepts only documents that
// libxml2 reads too, and reads them to the same value, bit for bit.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace {

bool identical(const fnd::Value& a, const fnd::Value& b) {
    using fnd::ValueType;
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case ValueType::Real: return std::bit_cast<std::uint64_t>(a.realValue()) == std::bit_cast<std::uint64_t>(b.realValue());
    case ValueType::Date:
        return std::bit_cast<std::uint64_t>(a.dateValue().secondsSinceReferenceDate) ==
               std::bit_cast<std::uint64_t>(b.dateValue().secondsSinceReferenceDate);
    case ValueType::Integer:
        return a.isUnsignedInteger() == b.isUnsignedInteger() && a.unsignedIntegerValue() == b.unsignedIntegerValue() &&
               a.integerValue() == b.integerValue();
    case ValueType::Array:
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!identical(a[i], b[i])) return false;
        return true;
    case ValueType::Dictionary: {
        const auto& x = a.dictionaryValue();
        const auto& y = b.dictionaryValue();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !identical(i->second, j->second)) return false;
        return true;
    }
    default: return a == b;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fnd::Value quick;
    if (fnd::plist::readXMLQuickly(bytes, quick)) {
        auto full = fnd::plist::readXMLWithLibxml2(bytes);
        zdfuzz::check(full.ok(), "what the quick reader reads libxml2 reads");
        zdfuzz::check(identical(quick, full.value()), "the quick reader reads what libxml2 reads");
    }
    auto value = fnd::readXMLPropertyList(bytes);
    // Read one after another with their containers kept: the input, its
    // first half and the input again (its containers met a second time),
    // each as it reads alone.
    {
        const std::string_view texts[] = {bytes, bytes.substr(0, bytes.size() / 2), bytes};
        std::vector<fnd::Result<fnd::Value>> alone;
        for (std::string_view text : texts) alone.push_back(fnd::readXMLPropertyListPiece(text));
        const fnd::PropertyListContainersReadOnce kept;
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            auto read = fnd::readXMLPropertyListPiece(texts[i]);
            zdfuzz::check(read.ok() == alone[i].ok(), "a list reads with containers kept exactly when it reads alone");
            if (read.ok()) zdfuzz::check(identical(*read, *alone[i]), "a list reads to the same value with containers kept");
        }
    }
    if (!value.ok()) return 0;
    auto written = fnd::writeXMLPropertyList(value.value());
    if (written.ok()) zdfuzz::check(fnd::readXMLPropertyList(written.value()).ok(), "written XML reads back");
    return 0;
}
