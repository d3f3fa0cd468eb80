/*
 * Turns one Visio shape element into a record of its cells, picture, text and paths, and works out
 * where its local points land on the canvas. The constructor reads everything in one pass: plain
 * cells first, then nested shapes or the foreign picture, then geometry, then rows such as
 * connection points and properties. A group builds its children with the same constructor and
 * gives them a back pointer, which the transform later climbs to reach the page. The context
 * passed along carries pictures, geometry scratch space and log lines from shape to shape, so the
 * records of one import are built one at a time.
 */
#include "DPVisioXMLShape.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "VisioCells.h"
#include "ZorvFoundation/ZFXMLParser.h"
#include "foundation/PropertyListSupport.h"

using namespace visio;

namespace {

// Copies the value, so the result does not depend on the tree. A missing attribute gives nullopt,
// while one that is present but empty gives an empty string.
std::optional<std::string> attributeOf(const VisioXMLElement& e, std::string_view name) {
    if (const std::string* v = e.attributeNamed(name)) return *v;
    return std::nullopt;
}

// ok tells only whether the file opened; when it did not, the returned text is empty. Binary mode
// keeps line ends as they are on disk.
std::string readWholeFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Characters outside the Base64 alphabet, such as line breaks, are dropped before decoding: "QU",
// a line break and "JD" decode as "QUJD" to the bytes "ABC". Input that still fails to decode
// gives no bytes, so callers test for empty.
fnd::Bytes decodeLenientBase64(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (isBase64Character(c)) clean += c;
    fnd::Bytes bytes;
    if (!fnd::plist::decodeBase64(clean, bytes)) bytes.clear();
    return bytes;
}

}  // namespace

// Clears the back pointers before the vector releases the children, so that no child refers to a
// group being destroyed.
DPVisioXMLShape::~DPVisioXMLShape() {
    for (auto& child : shapes)
        if (child) child->parent = nullptr;
}

// The copied tree has to last through the delegated constructor; textElement keeps its own share
// of it afterwards.
DPVisioXMLShape::DPVisioXMLShape(const ZFXMLElement& element, DPVisioXMLShapeContext& context,
                                 const std::optional<std::string>& inheritedMasterID)
    : DPVisioXMLShape(*VisioXMLTree::copyOf(element), context, inheritedMasterID) {}

DPVisioXMLShape::DPVisioXMLShape(const VisioXMLElement& element, DPVisioXMLShapeContext& context,
                                 const std::optional<std::string>& inheritedMasterID) {
    // Set before the first lengthCell call that takes it. At 1.0 the lengths stay unscaled here;
    // the page's scale comes in later, as the argument of the transforms and in the importer's own
    // divisions.
    drawingScale = 1.0;
    defaultUnits = 65;
    shapeID = attributeOf(element, "ID");
    type = attributeOf(element, "Type");
    uniqueID = attributeOf(element, "UniqueID");
    master = attributeOf(element, "Master");
    // Only a missing Master attribute inherits; an empty one counts as the shape's own. Groups
    // pass on the result, so a nested shape gets the ID of the nearest enclosing shape that has
    // one.
    if (!master) master = inheritedMasterID;
    masterShape = attributeOf(element, "MasterShape");
    name = attributeOf(element, "NameU");
    if (!name) name = attributeOf(element, "Name");
    styleSheet = std::make_shared<DPVisioXMLStyleSheet>(element);

    if (const VisioXMLElement* x = element.firstChildNamed("XForm")) {
        resizeMode = integerCell(x, "ResizeMode");
        pinX = lengthCell(x, "PinX", drawingScale);
        pinY = lengthCell(x, "PinY", drawingScale);
        width = lengthCell(x, "Width", drawingScale);
        height = lengthCell(x, "Height", drawingScale);
        locPinX = lengthCell(x, "LocPinX", drawingScale);
        locPinY = lengthCell(x, "LocPinY", drawingScale);
        flipX = integerCell(x, "FlipX");
        flipY = integerCell(x, "FlipY");
        angle = numberCell(x, "Angle");
    }
    if (const VisioXMLElement* x1 = element.firstChildNamed("XForm1D")) {
        beginX = lengthCell(x1, "BeginX", drawingScale);
        beginY = lengthCell(x1, "BeginY", drawingScale);
        // The mere presence of XForm1D marks a line. The importer uses this to keep a curved line
        // from being turned into a custom shape.
        shapeWasOriginallyALineInVisio = true;
    }
    if (const VisioXMLElement* layers = element.firstChildNamed("LayerMem"))
        layerMember = cellText(layers, "LayerMember");
    // The text's tree is shared with the shape's (nothing changes either).
    for (const VisioXMLNode& node : element.children())
        if (node.isElement() && node.element->name() == "Text") {
            textElement = node.element->shared();
            break;
        }
    if (const VisioXMLElement* block = element.firstChildNamed("TextBlock")) {
        leftMargin = lengthCell(block, "LeftMargin");
        rightMargin = lengthCell(block, "RightMargin");
        topMargin = lengthCell(block, "TopMargin");
        bottomMargin = lengthCell(block, "BottomMargin");
        defaultTabStop = numberCell(block, "DefaultTabStop");
        verticalAlign = integerCell(block, "VerticalAlign");
    }
    if (const VisioXMLElement* p = element.firstChildNamed("Protection")) {
        lockWidth = integerCell(p, "LockWidth");
        lockHeight = integerCell(p, "LockHeight");
        lockMoveX = integerCell(p, "LockMoveX");
        lockMoveY = integerCell(p, "LockMoveY");
    }
    if (const VisioXMLElement* g = element.firstChildNamed("Group")) {
        // The importer reads this for the group's own geometry: 0 leaves it out, 2 puts it in
        // front of the members, and other values put it behind them.
        displayMode = integerCell(g, "DisplayMode", 1);
        isTextEditTarget = integerCell(g, "IsTextEditTarget");
    }

    if (type && *type == "Group") {
        // Nested groups recurse; libxml2's depth limit bounds the depth.
        if (const VisioXMLElement* children = element.firstChildNamed("Shapes")) {
            for (const VisioXMLElement* c : children->childElementsNamed("Shape")) {
                // The child is read completely, its geometry included, before this group reaches
                // its own importGeometry call, so the context's spline and section paths serve one
                // shape at a time.
                auto record = std::make_unique<DPVisioXMLShape>(*c, context, master);
                // Set only once the child is built: code run by the constructor cannot rely on
                // parent.
                record->parent = this;
                shapes.push_back(std::move(record));
            }
        }
    } else if (type && *type == "Foreign") {
        if (const VisioXMLElement* f = element.firstChildNamed("Foreign")) {
            imgOffsetX = numberCell(f, "ImgOffsetX");
            imgOffsetY = numberCell(f, "ImgOffsetY");
            imgWidth = numberCell(f, "ImgWidth");
            imgHeight = numberCell(f, "ImgHeight");
        }
        readForeignData(element, context);
    }

    importGeometry(element, context);

    // With no Connection rows the list is left as it is; when it is unset or empty, the importer
    // looks for points in the master shape instead.
    const auto connections = element.childElementsNamed("Connection");
    if (!connections.empty()) {
        if (!magnetPoints) magnetPoints.emplace();
        for (const VisioXMLElement* c : connections)
            magnetPoints->push_back({lengthCell(c, "X", drawingScale), lengthCell(c, "Y", drawingScale)});
    }
    // Text directly in the comment and the text of its child elements are joined in document
    // order.
    if (const VisioXMLElement* comment = child(element.firstChildNamed("Misc"), "Comment")) {
        if (!comments) comments.emplace();
        for (const VisioXMLNode& node : comment->children())
            *comments += node.isElement() ? VisioCharacterData(node.element) : node.text;
    }
    // The map can exist and still be empty when every row is skipped. Rows need both a Value and a
    // Label, and a repeated label keeps the last value.
    const auto props = element.childElementsNamed("Prop");
    if (!props.empty()) {
        if (!properties) properties.emplace();
        for (const VisioXMLElement* prop : props) {
            const std::int64_t propType = integerCell(prop, "Type");
            if (propType == 1 || propType == 4) continue;
            const VisioXMLElement* value = prop->firstChildNamed("Value");
            const VisioXMLElement* label = prop->firstChildNamed("Label");
            if (!value || !label) continue;
            std::string v = VisioCharacterData(value);
            // Type 3 is shown as a yes or no: a value starting with the integer 1 becomes YES and
            // 0 becomes NO, while any other number leaves the text as it was.
            if (propType == 3) {
                const std::int64_t b = leadingInteger(v);
                if (b == 1) v = "YES";
                else if (b == 0) v = "NO";
            }
            (*properties)[VisioCharacterData(label)] = v;
        }
    }
    // Keyed by the IX text as written, because the fld marks in the shape's text look fields up by
    // that same string. Rows without IX or Value are dropped.
    const auto fields = element.childElementsNamed("Field");
    if (!fields.empty()) {
        if (!ixToFields) ixToFields.emplace();
        for (const VisioXMLElement* field : fields) {
            const VisioXMLElement* value = field->firstChildNamed("Value");
            const std::string* ix = field->attributeNamed("IX");
            if (value && ix) (*ixToFields)[*ix] = VisioCharacterData(value);
        }
    }
}

// Leaves either a usable image or imageReadFailed set, except when there is no ForeignData
// element, which is not a failure. The importer shows a grey fill for a failed picture and,
// without a failure, may fall back to the master's picture.
void DPVisioXMLShape::readForeignData(const VisioXMLElement& shapeElement, DPVisioXMLShapeContext& context) {
    const VisioXMLElement* data = shapeElement.firstChildNamed("ForeignData");
    if (!data) return;
    // The element's text is used as the path of a file holding the Base64 text, not as the picture
    // data itself.
    const std::string path = VisioCharacterData(data);
    if (path.empty()) {
        context.log.push_back("Visio: cannot decode foreign data for object " + shapeID.value_or("?"));
        imageReadFailed = true;
        return;
    }
    const std::string foreignType = data->attribute("ForeignType");
    // Holds the reason logged if no image results; the branches below replace it for the types
    // they know.
    std::string message = visio::UnknownForeignTypeMessage;
    if (foreignType == "Bitmap" || foreignType == "MetaFile" || foreignType == "EnhMetaFile") {
        message = "An image in this file could not be parsed.";
        bool ok = false;
        const std::string text = readWholeFile(path, ok);
        // Hashed before decoding, so a picture repeated in the drawing skips both the decoding and
        // the metafile conversion.
        const std::size_t hash = std::hash<std::string>()(text);
        if (auto hit = context.pictures.find(hash); ok && hit != context.pictures.end()) {
            image = hit->second.image;
            imageFileExtension = hit->second.extension;
        } else if (ok) {
            const fnd::Bytes bytes = decodeLenientBase64(text);
            if (foreignType == "Bitmap" && !bytes.empty()) {
                auto decoded = draw::Image::fromData(bytes);
                if (decoded.ok()) image = decoded.value();
                imageFileExtension = "bmp";
            } else if (foreignType != "Bitmap") {
                // A metafile is an enhanced one when its header says so, else a
                // Windows metafile; either becomes a PDF picture (vectors) through
                // the helper. Without a converter it takes the failure road.
                const bool enhanced = bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 &&
                                      bytes[3] == 0 && bytes[40] == ' ' && bytes[41] == 'E' && bytes[42] == 'M' &&
                                      bytes[43] == 'F';
                // Names the source format even though the image is made from PDF bytes, and is set
                // whether or not the conversion succeeds.
                imageFileExtension = enhanced ? "emf" : "wmf";
                if (!bytes.empty() && context.convertMetafile) {
                    std::string reason;
                    const fnd::Bytes pdf = context.convertMetafile(bytes, reason);
                    if (!pdf.empty()) {
                        auto decoded = draw::Image::fromData(pdf);
                        if (decoded.ok()) image = decoded.value();
                    } else {
                        context.log.push_back("Visio: the metafile of object " + shapeID.value_or("?") +
                                              " could not be converted: " + reason);
                    }
                }
            }
            // Reading the extension is valid here because each branch that makes an image also
            // sets it.
            if (image) context.pictures[hash] = {image, *imageFileExtension};
        }
    } else if (foreignType == "Object") {
        message = "This file contains OLE (Object Linking and Embedding) data, a Windows-specific container format "
                  "whose data specifications are not public.";
        imageFileExtension = "ole";
    }
    // Placed after the lookup so that a picture taken from the context is checked too. Only an
    // image with both sides zero is rejected; 0 by 5 passes.
    if (!image || (image->pixelWidth() == 0 && image->pixelHeight() == 0)) {
        image.reset();
        context.log.push_back("Visio: cannot create image for foreign data for object: " + message);
        imageReadFailed = true;
    }
    // Runs whether or not an image came out, so the file can be read only once.
    std::remove(path.c_str());
}

// The importer draws a group's own outline through such a copy, beside the group's members.
// Without layerMember it passes the layer test the group has already passed. The style sheet and
// text element are shared, not duplicated. Fields are listed by hand, so a new one stays at its
// default here until it is added.
std::unique_ptr<DPVisioXMLShape> DPVisioXMLShape::copy() const {
    // The default constructor is private, which rules out std::make_unique.
    std::unique_ptr<DPVisioXMLShape> c(new DPVisioXMLShape());
    c->shapeID = shapeID;
    c->type = type;
    c->uniqueID = uniqueID;
    c->master = master;
    c->masterShape = masterShape;
    c->styleSheet = styleSheet;
    c->resizeMode = resizeMode;
    c->pinX = pinX;
    c->pinY = pinY;
    c->width = width;
    c->height = height;
    c->locPinX = locPinX;
    c->locPinY = locPinY;
    c->flipX = flipX;
    c->flipY = flipY;
    c->angle = angle;
    c->beginX = beginX;
    c->beginY = beginY;
    c->shapeWasOriginallyALineInVisio = shapeWasOriginallyALineInVisio;
    c->textElement = textElement;
    c->leftMargin = leftMargin;
    c->rightMargin = rightMargin;
    c->topMargin = topMargin;
    c->bottomMargin = bottomMargin;
    c->defaultTabStop = defaultTabStop;
    c->verticalAlign = verticalAlign;
    c->lockWidth = lockWidth;
    c->lockHeight = lockHeight;
    c->lockMoveX = lockMoveX;
    c->lockMoveY = lockMoveY;
    c->displayMode = displayMode;
    c->isTextEditTarget = isTextEditTarget;
    c->strokePath_ = strokePath_;
    c->fillPath_ = fillPath_;
    c->cannotBeRepresentedAsLine = cannotBeRepresentedAsLine;
    c->lineIsCurvy = lineIsCurvy;
    c->geometryCount = geometryCount;
    // The copy is not among the parent's children, so the destructor will not clear this pointer:
    // the copy must not be used once that group is gone.
    c->parent = parent;
    c->magnetPoints = magnetPoints;
    c->comments = comments;
    c->properties = properties;
    c->ixToFields = ixToFields;
    return c;
}

// Maps points already divided by s into the space of the enclosing group or page, so s must not be
// zero. A point is taken relative to the local pin, flipped, turned about the pin and moved to the
// pin's place. With s 2, pinX 100, locPinX 20 and flipX set, x 20 becomes 10, then -10, then 40.
draw::AffineTransform DPVisioXMLShape::localTransform(double s, bool includingRotation, bool includingFlip) const {
    double bx = locPinX / s, by = locPinY / s;
    // A negative size shifts both the local pin and the later translation. Without a flip the two
    // cancel: for width -4, locPinX -2 and s 1, bx is 2 and tx is 4, so x -2 still lands on the
    // pin.
    if (width < 0) bx -= width / s;
    if (height < 0) by -= height / s;
    const double tx = width < 0 ? -width / s : 0, ty = height < 0 ? -height / s : 0;
    // Built from the last operation to the first: each later call acts on points first.
    draw::AffineTransform t = draw::AffineTransform::translation(pinX / s, pinY / s);
    // Acts on points after the flip; the other order would reverse the turn when just one axis is
    // flipped.
    if (includingRotation) t.rotateRadians(angle);
    t.translate(tx, ty);
    if (includingFlip) t.scale(flipX ? -1 : 1, flipY ? -1 : 1);
    t.translate(-bx, -by);
    return t;
}

// Starts with the shape's own transform and appends each enclosing group's, innermost first, since
// every result is in the next group's coordinates. The rotation and flip switches apply to the
// whole chain, not just to this shape.
draw::AffineTransform DPVisioXMLShape::visioToDravelTransform(double s, bool includingRotation, bool includingFlip,
                                                              double pageHeight) const {
    // A zero or non-finite scale counts as 1, which protects the divisions in localTransform.
    if (s == 0 || !std::isfinite(s)) s = 1;
    draw::AffineTransform t = localTransform(s, includingRotation, includingFlip);
    // Up the group chain, iteratively.
    for (const DPVisioXMLShape* p = parent; p; p = p->parent) t.append(p->localTransform(s, includingRotation, includingFlip));
    // Must come last, as it mirrors page coordinates: y becomes pageHeight - y, so 100 on a page
    // 792 high becomes 692. A height of zero or less leaves y pointing up.
    if (pageHeight > 0) t.append(draw::AffineTransform(1, 0, 0, -1, 0, pageHeight));
    return t;
}
