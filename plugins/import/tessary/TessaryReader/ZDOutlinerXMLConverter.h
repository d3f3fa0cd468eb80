#pragma once
// ZDOutlinerXMLConverter: reads a Tessary outline document in its XML form
// (a plain file, or "contents.xml" of a package; gzip-compressed or not)
// into the outline dictionary: columns with their styles and formatters,
// and the items, nested ("root") or flat with parent ids and ranks
// ("items"), each with one attributed string per column. Memory and time
// follow the input: the XML reader keeps libxml2's limits, unpacked bytes
// are capped, flat outlines deeper than MaximumItemDepth lose the deeper items.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TYOutline.h"

class ZFFileWrapper;
class ZFXMLElement;
class ZSStyle;
class ZSStyleContext;

class ZDOutlinerXMLConverter {
public:
    static constexpr std::size_t MaximumUnpackedBytes = 256u << 20;
    static constexpr std::size_t MaximumItemDepth = 1000;

    // Date and time styles of date columns.
    enum class DateStyle { None, Short, Medium, Long };
    struct DateFormatter {
        DateStyle date = DateStyle::Medium;
        DateStyle time = DateStyle::Short;
        std::string stringFromTime(std::time_t t) const;
    };

    ZDOutlinerXMLConverter();
    ~ZDOutlinerXMLConverter();

    // The outline of a file wrapper: a regular file itself, a folder's
    // "contents.xml"; none when there is no readable XML.
    std::optional<TYOutline> loadXMLFromFileWrapper(const ZFFileWrapper& wrapper);
    static std::optional<TYOutline> convertFile(const std::string& path);
    std::optional<TYOutline> loadXMLRepresentation(std::string_view data);

    bool foundNoteColumn() const { return foundNoteColumn_; }
    const std::vector<DateFormatter>& dateFormatters() const { return dateFormatters_; }
    const std::shared_ptr<ZSStyleContext>& styleContext() const { return styleContext_; }
    const std::shared_ptr<const ZSStyle>& baseStyle() const { return baseStyle_; }

    // "lt" "<", "amp" "&", "gt" ">", "quot" '"', "apos" "'", "#xHEX" and
    // "#DEC" the character of that code; anything else unchanged.
    static std::string stringForEntityName(std::string_view name);
    // The plain text of a rich-text "text" element.
    static std::string parseForText(const ZFXMLElement* text);
    // "yyyy-MM-dd HH:mm:ss ZZZ"; none when the text is not in that form.
    static std::optional<std::time_t> parseNormalDate(std::string_view text);
    static DateStyle formatterStyleFromTYDateFormatString(std::string_view name);

private:
    void loadColumns(const ZFXMLElement& columns, TYOutline& outline);
    std::vector<TYItem> loadChildren(const ZFXMLElement& element, std::vector<std::shared_ptr<const ZSStyle>>& levelStyles,
                                     std::size_t depth, const std::shared_ptr<const ZSStyle>& outlineColumnStyle,
                                     const std::vector<TYColumn>& columns);
    std::vector<TYItem> loadItems(const ZFXMLElement& items, const std::shared_ptr<const ZSStyle>& outlineColumnStyle,
                                  const std::vector<TYColumn>& columns);
    std::vector<draw::AttributedString> parseValues(const std::vector<const ZFXMLElement*>& values,
                                                    std::shared_ptr<ZSStyle> itemStyle,
                                                    const std::vector<TYColumn>& columns);
    std::optional<DateFormatter> dateFormatterFromElement(const ZFXMLElement& formatter);
    std::shared_ptr<ZSStyle> readStyle(const ZFXMLElement& element,
                                       std::vector<std::shared_ptr<const ZSStyle>> cascade = {});

    bool foundNoteColumn_ = false;
    std::vector<DateFormatter> dateFormatters_;
    std::shared_ptr<ZSStyleContext> styleContext_;
    std::shared_ptr<const ZSStyle> baseStyle_;
};
