/*
 * Lets Qt parse the markup into a document, then walks its blocks and, within each, its fragments,
 * which are runs of uniformly formatted text. Each fragment becomes one attributed run appended to
 * the result, so the order of the text is the document's.
 */
#include "kit/HTMLText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "draw/Color.h"
#include "draw/Font.h"
#include "kit/QtBridge.h"

namespace kit {

std::optional<draw::AttributedString> attributedStringFromHTML(const std::string& html) {
    // Comes first because Qt's font handling needs an application object.
    qtbridge::ensureQtApplication();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
    draw::AttributedString out;
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The break goes before each block but the first, so two paragraphs give "a\nb" with no
        // trailing newline.
        if (!firstBlock) out.append(draw::AttributedString("\n"));
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) continue;
            draw::TextAttributes attributes;
            const QFont font = format.font();
            // Qt answers -1 for a font sized in pixels; such text gets 12 points.
            const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
            attributes.font = draw::Font::withFamily(font.family().toStdString(), size,
                                                     font.bold() ? draw::FontWeightBold : draw::FontWeightRegular,
                                                     font.italic());
            // Text without a colour of its own has no brush, and its colour attribute stays unset.
            if (format.foreground().style() != Qt::NoBrush) {
                const QColor c = format.foreground().color();
                attributes.foregroundColor = draw::Color::calibratedRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
            }
            if (font.underline()) attributes.underlineStyle = draw::UnderlineStyle::Single;
            QString text = fragment.text();
            // A line break inside a paragraph arrives as Qt's line separator character.
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.replace(QChar::ObjectReplacementCharacter, QString());
            const QByteArray utf8 = text.toUtf8();
            out.append(draw::AttributedString(std::string_view(utf8.constData(), std::size_t(utf8.size())), attributes));
        }
    }
    if (out.string().find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return out;
}

}  // namespace kit
