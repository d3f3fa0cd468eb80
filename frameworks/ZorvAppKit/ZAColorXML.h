#pragma once
// A colour's XML form, as outliner documents hold it: an empty "color"
// element whose attributes are its components from 0 to 1 ("w" for a grey,
// "r", "g", "b" for any other colour, "a" only when not opaque), and the
// comparison of colours by their components.

namespace draw {
class Color;
}
class ZFXMLDocument;

// Appends the colour's element to the open element of the document.
void ZAAppendColorXML(const draw::Color& color, ZFXMLDocument& document);
// Every RGB and alpha component within 1/255 (patterns: the same image only).
bool ZAIsSimilarToColor(const draw::Color& color, const draw::Color& other);
