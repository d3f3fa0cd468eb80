/*
 * Turns a nib into a drawing by running ibtool on it, parsing the property list the tool prints
 * and adding graphics and lines to four layers of a canvas. The objects come first: windows and
 * views become groups of nested shapes, other top-level objects become icons in a column at the
 * left. Connections are then looked up by identifier in objectToShapeMapping_, which building the
 * objects fills, so that order cannot be swapped. Lines leaving a view group are next routed in
 * rows through a vertical channel, and the icons and labels are placed from those rows. The
 * running positions nextWindowY_ and nextTopLevelY_ carry the layout from one object to the next.
 */
#include "NibFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cairo.h>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFitting.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvFoundation/ZFPreference.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"

extern char** environ;

namespace {

constexpr const char* ErrorDomain = "DravelErrorDomain";
// The x at which the lines leaving a view group turn, between the icons at the left and the views,
// which start at 500. setLabelPositions uses 210, ten points right of it, so the two numbers
// belong together.
constexpr double Channel = 200;

// An identifier as a string: the value itself, or a number's text.
std::string identifierOf(const fnd::Value& v) {
    if (v.isString()) return v.stringValue();
    if (v.isInteger()) return std::to_string(v.integerValue());
    if (v.isReal()) return fnd::formatReal(v.realValue());
    return {};
}

// Only text that parses to two finite numbers counts. On failure out keeps what it held, so a
// caller may set a fallback beforehand.
bool pointOf(const fnd::Value& v, draw::Point& out) {
    fnd::PointValue p;
    if (!v.isString() || !fnd::pointFromString(v.stringValue(), p) || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    out = {p.x, p.y};
    return true;
}

// Like pointOf, a failure leaves out as it was; buildGraphicForWindow and parseCells count on that
// for their defaults. Negative lengths become 0.
bool sizeOf(const fnd::Value& v, draw::Size& out) {
    fnd::SizeValue s;
    if (!v.isString() || !fnd::sizeFromString(v.stringValue(), s) || !std::isfinite(s.width) || !std::isfinite(s.height))
        return false;
    // Sizes beyond any screen are clamped, so that no picture grows unbounded.
    out = {std::clamp(s.width, 0.0, 20000.0), std::clamp(s.height, 0.0, 20000.0)};
    return true;
}

int integerOf(const fnd::Value& v, int def) {
    if (v.isNumber()) return v.intValue(def);
    if (v.isString()) {
        try {
            // stoi reads a leading number, so "12 pt" gives 12. Text without one, or with one too
            // large for an int, throws and ends at def.
            return std::stoi(v.stringValue());
        } catch (...) {
        }
    }
    return def;
}

// A number written as a number or as text; def when neither.
double numberOf(const fnd::Value& v, double def) {
    if (v.isNumber()) return v.realValue();
    if (v.isString()) {
        char* end = nullptr;
        const std::string& text = v.stringValue();
        const double d = std::strtod(text.c_str(), &end);
        // The end pointer moves only when something was read, which tells "0" from text that is no
        // number. The result may still be infinite or NaN, since strtod accepts those words, so
        // callers test it with isfinite.
        if (end != text.c_str()) return d;
    }
    return def;
}

// The font of a font dictionary ("Name", "Size"); none without a usable one.
// The platform's system font, Lucida Grande, is the desktop's system font here.
std::optional<draw::Font> fontFromDictionary(const fnd::Value& v) {
    if (!v.isDictionary()) return std::nullopt;
    const double size = numberOf(v["Size"], draw::Font::SystemFontSize);
    // The finite test is needed beside the range: NaN compares false with both limits and would
    // pass them.
    if (!std::isfinite(size) || size < 1 || size > 1000) return std::nullopt;
    const std::string& name = v["Name"].stringValue();
    if (name.empty() || name.size() > 256) return std::nullopt;
    if (name == "LucidaGrande" || name == ".AppleSystemUIFont" || name == ".LucidaGrandeUI")
        return draw::Font::systemFont(size);
    if (name == "LucidaGrande-Bold" || name == ".AppleSystemUIFontBold" || name == ".LucidaGrandeUI-Bold")
        return draw::Font::boldSystemFont(size);
    return draw::Font::withNameOrFallback(name, size);
}

// The model's alignment (0 left, 1 centred, 2 right, 3 justified) for the platform's (0 left, 1 right, 2 centred, 3 justified).
int modelAlignment(int platform, int otherwise) {
    // Codes 1 and 2 trade places between the two schemes. Callers pass -1 for a value they cannot
    // read, which gives their own fallback.
    switch (platform) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return otherwise;
    }
}

// The classes parseViewHierarchy draws. A child of a class not listed is passed over together with
// everything below it, so a new container class has to be added here before its contents can show.
const char* handledViews[] = {"NSView",       "NSCustomView",  "NSSlider",   "NSSearchField",       "NSButtonCell",
                              "NSScrollView", "NSPopUpButton", "NSMatrix",   "NSBox",               "NSButton",
                              "NSTabView",    "NSTabViewItem", "NSTextField", "NSProgressIndicator", "NSTextView",
                              "NSTableView",  "NSOutlineView", "NSColorWell"};

bool isHandledView(const std::string& c) {
    return std::find(std::begin(handledViews), std::end(handledViews), c) != std::end(handledViews);
}

draw::Color windowBackground() { return draw::Color::named("windowBackgroundColor").value_or(draw::Color::deviceGray(0.93)); }

// The icon of an object kind: 0 an object (cube), 1 the first responder, 2 the application.
draw::Image::Ptr drawIcon(int kind) {
    constexpr int px = 96;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 3);
    // Indexed by kind, which therefore must be 0, 1 or 2.
    const double colours[3][3] = {{0.35, 0.55, 0.85}, {0.85, 0.45, 0.3}, {0.4, 0.7, 0.4}};
    cairo_arc(cr, px / 2.0, px / 2.0, px / 2.0 - 6, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, colours[kind][0], colours[kind][1], colours[kind][2]);
    // Filling with "preserve" keeps the circle as the current path, so that the stroke below can
    // outline it; a plain fill would clear it.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    if (kind == 0) {
        cairo_rectangle(cr, 30, 30, 36, 36);
        cairo_stroke(cr);
    } else if (kind == 1) {
        cairo_move_to(cr, 30, 48);
        cairo_line_to(cr, 66, 48);
        cairo_move_to(cr, 48, 30);
        cairo_line_to(cr, 48, 66);
        cairo_stroke(cr);
    } else {
        cairo_move_to(cr, 48, 26);
        cairo_line_to(cr, 68, 68);
        cairo_line_to(cr, 28, 68);
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    auto image = draw::Image::fromCairoSurface(surface, 144, 144);
    cairo_surface_destroy(surface);
    return image ? *image : nullptr;
}

// A graphic may have no stroke of its own. The default stands in, so that callers can derive a
// coloured style without testing for null.
std::shared_ptr<const StrokeStyleElement> strokeOf(const Graphic& g) {
    return g.strokeStyle() ? g.strokeStyle() : StrokeStyleElement::defaultStroke();
}

}  // namespace

NibFilter::NibFilter() = default;
NibFilter::~NibFilter() = default;

NibFilter::Hooks& NibFilter::hooks() {
    // One set shared by every filter and made on the first call, so the plug-in can fill it while
    // registering, before a filter exists.
    static Hooks h;
    return h;
}

std::shared_ptr<ZDPortfolio> NibFilter::documentPortfolio() const {
    // Null without a document or without the hook. The picture code then uses its image references
    // unregistered, and readFromFileWithError reports that there is no canvas unless one was set
    // already.
    return document() && hooks().portfolioOfDocument ? hooks().portfolioOfDocument(*document()) : nullptr;
}

std::string NibFilter::ibtoolPath() {
    std::string path = ZFPreferenceWrapper::sharedPreferenceWrapper().stringForKey(IBToolPathKey);
    return path.empty() ? DefaultIBToolPath : path;
}

// Builds the one error used for a tool that could not be run, was stopped or reported a failure.
// The reason is repeated as the recovery suggestion, so it reads the same in either field: status
// 1 gives "... exited with status 1: " and the reason.
fnd::Error NibFilter::ibToolReadErrorAtPath(const std::string& tool, int status, const std::string& reason) {
    fnd::Error e(ErrorDomain, 2, "Error running ibtool");
    e.failureReason = tool + " exited with status " + std::to_string(status) + ": " + reason;
    e.recoverySuggestion = e.failureReason;
    return e;
}

// Starts the tool with its standard output on a pipe, collects that output and waits for the exit.
// A failure text means the run is unusable; a tool that merely exits with an error leaves the text
// empty and its code in status, for the caller to judge.
NibFilter::ToolRun NibFilter::runTool(const std::string& tool, const std::string& file) {
    ToolRun run;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy made on its standard output
    // below does not inherit the flag, so that one stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.failure = "no pipe could be made";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // An empty input: a tool that tries to read gets the end of the file at once instead of
    // waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The file is one argument: no shell sees it.
    std::vector<std::string> args{tool, "--all", file};
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn. The
    // null at the end is what marks the length of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as it is, without a search through PATH. posix_spawn returns its error
    // number rather than setting errno, hence strerror(rc) below.
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        run.failure = std::string("it could not be started: ") + std::strerror(rc);
        return run;
    }
    // The output is read to its end first, then the exit is waited for.
    char buffer[65536];
    bool tooLong = false;
    // Waiting before reading could hang, because a child that has filled the pipe blocks until
    // somebody empties it. The end of input arrives only when all write ends are closed, which is
    // why this process has closed its own by now.
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // A signal can interrupt the read without anything being wrong, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Tested before appending, so the collected output stays within the limit. The killed
        // child still has to be waited for below, or it would remain as a zombie.
        if (run.output.size() + static_cast<std::size_t>(n) > MaximumOutputSize) {
            tooLong = true;
            ::kill(pid, SIGKILL);
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives its own code. A death by signal gives 128 plus the signal, as shells
    // report it: SIGKILL, 9, becomes 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (tooLong) run.failure = "its output was larger than 64 MB";
    return run;
}

// Settles on a canvas, checks for the tool, runs it and hands the parsed output to
// importProperties. Error code 1 stands for a missing canvas, code 2 for trouble with the tool or
// its output.
fnd::Status NibFilter::readFromFileWithError() {
    // A canvas set beforehand is kept; otherwise the document's first one is drawn on.
    if (!model()) {
        auto portfolio = documentPortfolio();
        if (!portfolio || portfolio->models().empty()) return fnd::Error(ErrorDomain, 1, "There is no canvas to draw the nib on.");
        setModel(portfolio->models()[0]);
    }
    const std::string tool = ibtoolPath();
    // Asked before starting anything, so that a missing tool gets a message naming the preference
    // that sets its path instead of a bare spawn error.
    if (::access(tool.c_str(), X_OK) != 0) {
        fnd::Error e(ErrorDomain, 2,
                     "Importing Interface Builder files needs Apple's ibtool, which is not installed (looked for at " + tool + ").");
        e.failureReason = e.localizedDescription;
        e.recoverySuggestion = "Set the user default \"IBToolPath\" to where ibtool is, or import the nib on a Mac.";
        return e;
    }
    ToolRun run = runTool(tool, fileToBeOpened());
    // This comes before the output is used, because output cut off at the size limit is not a
    // whole property list.
    if (!run.failure.empty()) {
        fnd::logf("%s", run.failure.c_str());
        return ibToolReadErrorAtPath(tool, run.status, run.failure);
    }
    // Parsed before the exit status is looked at: a failing tool may still have written its errors
    // as a property list, and the last of them makes a better reason than the general question
    // below.
    auto parsed = fnd::readPropertyList(run.output);
    // Empty output counts as a failure even with status 0, since there would be nothing to draw.
    if (run.status != 0 || run.output.empty()) {
        std::string reason = "do you have developer tools installed?";
        if (parsed) {
            const auto& errors = (*parsed)["com.apple.ibtool.errors"].arrayValue();
            if (!errors.empty() && errors.back()["description"].isString()) reason = errors.back()["description"].stringValue();
        }
        return ibToolReadErrorAtPath(tool, run.status, reason);
    }
    // Reached only after a successful run, where output that does not parse is the error itself.
    if (!parsed) return parsed.error();
    fnd::Status status = importProperties(*parsed);
    return status;
}

// Draws from an already parsed description and needs a canvas set. Each step feeds the next:
// connections need the graphics, the routing needs the connected lines, the icons are centred on
// the routed rows and the labels are placed on the finished points.
fnd::Status NibFilter::importProperties(const fnd::Value& properties) {
    if (!model()) return fnd::Error(ErrorDomain, 1, "There is no canvas to draw the nib on.");
    if (!properties.isDictionary()) return fnd::Error(ErrorDomain, 2, "The ibtool output holds no nib description.");
    // Kept as a member because objectProperties hands out references into it. They must not be
    // held across another import, which replaces it.
    properties_ = properties;
    ZDModel& canvas = *model();
    while (canvas.layers().size() < 4) canvas.addLayerAtCombinedIndex(canvas.layers().size(), nullptr);
    // The position in this list is the layer number the rest of the code passes to addGraphic: 0
    // actions, 1 outlets, 2 the key view chain, 3 objects.
    const char* names[] = {"Actions", "Outlets", "Next Key View", "Objects"};
    auto layers = canvas.layers();
    for (int i = 0; i < 4; ++i) layers[static_cast<std::size_t>(i)]->setName(names[i], nullptr);
    buildObjects();
    buildConnections();
    explodeViewGroupConnections();
    positionTopLevelObjects();
    setLabelPositions();
    // The canvas grows to hold what was drawn, as after any import.
    auto held = documentPortfolio();
    // The document's portfolio is preferred, then the canvas's own. There may be neither, and then
    // the page breaks are left alone.
    if (ZDPortfolio* portfolio = held ? held.get() : canvas.portfolio()) portfolio->setPageBreaksVisible(false, nullptr);
    canvas.autoAdjustPageCount();
    return {};
}

// ---- objects -----------------------------------------------------------------------------------

const fnd::Value& NibFilter::objectProperties(const std::string& identifier) const {
    return properties_["com.apple.ibtool.document.objects"][identifier];
}

std::string NibFilter::typeForObject(const std::string& identifier) const {
    return objectProperties(identifier)["class"].stringValue();
}

Graphic* NibFilter::graphicForObject(const std::string& identifier) const {
    // A find rather than an index, so that a miss does not add an empty entry. Null means the
    // object was not drawn, which buildConnections takes as a reason to skip the connection.
    auto it = objectToShapeMapping_.find(identifier);
    return it == objectToShapeMapping_.end() ? nullptr : it->second.get();
}

void NibFilter::registerGraphic(const std::string& identifier, const std::shared_ptr<Graphic>& graphic) {
    // Several identifiers may lead to one graphic, as with a control and its cell. Registering an
    // identifier again replaces its graphic.
    if (!identifier.empty()) objectToShapeMapping_[identifier] = graphic;
}

void NibFilter::buildObjects() {
    // Each window or custom view starts a group in viewGroups_ that explodeViewGroupConnections
    // later moves as a whole. The first member is the title bar or the view itself, followed by
    // what the hierarchy holds.
    for (const auto& node : properties_["com.apple.ibtool.document.hierarchy"].arrayValue()) {
        std::string id = identifierOf(node["object-id"]);
        std::string type = typeForObject(id);
        if (type == "NSWindowTemplate") {
            std::vector<std::shared_ptr<Graphic>> group{buildGraphicForWindow(id)};
            // No parent is given, so the content view is stacked by nextWindowY_ and lands
            // directly below the title bar.
            parseViewHierarchy(node, nullptr, group, 0);
            viewGroups_.push_back(std::move(group));
        } else if (type == "NSCustomView") {
            auto view = buildGraphicForView(id, nullptr, {}, node);
            std::vector<std::shared_ptr<Graphic>> group{view};
            parseViewHierarchy(node, view.get(), group, 0);
            viewGroups_.push_back(std::move(group));
        } else if (type == "NSMenu") {
            // Menus get no graphic, so connections with an end in one are dropped later.
            continue;
        } else {
            buildGraphicForTopObject(id, node["label"].stringValue());
        }
    }
}

// Makes the rectangle shared by views and tables, registers it and sets its text, font and style
// flags. The size here is a placeholder; the callers set the real bounds.
std::shared_ptr<ShapedGraphic> NibFilter::buildGraphicForObject(const std::string& identifier) {
    const fnd::Value& p = objectProperties(identifier);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
    model()->addGraphic(g, 3, nullptr);
    registerGraphic(identifier, g);
    g->setTextFlow(TextPositionStyle::FlowClip, nullptr);
    std::string text;
    bool found = false;
    // The first key that holds a string wins, even an empty one, and so an empty title also keeps
    // the class name below from being shown.
    for (const char* key : {"title", "stringValue", "Name", "imageName"})
        if (const fnd::Value* v = p.find(key); v && v->isString()) {
            text = v->stringValue();
            found = true;
            break;
        }
    const std::string& cls = p["class"].stringValue();
    // An untitled custom object shows its class name instead. The white text is meant for the dark
    // fill that buildGraphicForView gives custom views.
    if (!found && (cls == "NSCustomObject" || cls == "NSCustomView") && p["className"].stringValue() != "NSView" &&
        !p["className"].stringValue().empty()) {
        draw::TextAttributes a = draw::AttributedString::defaultAttributes();
        a.font = draw::Font::boldSystemFont(13);
        a.foregroundColor = draw::Color::whiteColor();
        g->textArea()->setContents(draw::AttributedString(p["className"].stringValue(), a), nullptr);
    } else {
        g->setTextContents(text, nullptr);
    }
    // Control sizes 0, 1 and 2 become 12, 11 and 9 point text without padding. A missing or
    // unreadable size gives -1 and leaves the font alone.
    switch (integerOf(p["controlSize"], -1)) {
    case 0: g->textArea()->setFont(draw::Font::systemFont(12), nullptr), g->setPaddingAroundTextInPixels(0, nullptr); break;
    case 1: g->textArea()->setFont(draw::Font::systemFont(11), nullptr), g->setPaddingAroundTextInPixels(0, nullptr); break;
    case 2: g->textArea()->setFont(draw::Font::systemFont(9), nullptr), g->setPaddingAroundTextInPixels(0, nullptr); break;
    default: break;
    }
    // These flags are set only when the key is there, so an object that says nothing keeps the
    // shape's own stroke, alignment and fill.
    if (p.contains("bordered")) g->setStrokeStyleDraws(integerOf(p["bordered"], 0) == 1, nullptr);
    if (p.contains("alignment")) g->setHorizontalAlignment(modelAlignment(integerOf(p["alignment"], -1), 1), nullptr);
    if (p.contains("drawsBackground")) g->setFillStyleDraws(integerOf(p["drawsBackground"], 0) == 1, nullptr);
    return g;
}

std::shared_ptr<ImageReference> NibFilter::iconImage(int kind) {
    // A reference to the cache slot, so the assignments below fill it and the icon is drawn once
    // per kind. When drawing fails the slot stays null and the next call tries again.
    auto& ref = images_[kind];
    if (!ref) {
        // The portfolio's answer replaces the new reference, because addImageReference may hand
        // back another one to use.
        if (auto image = drawIcon(kind)) {
            ref = ImageReference::referenceWithImage(image);
            if (auto portfolio = documentPortfolio()) ref = portfolio->addImageReference(ref);
        }
    }
    return ref;
}

// Asks for a picture of the graphic's present size, so the bounds must be set first. False means
// there is none, and the graphic is then untouched for the caller to style. With a picture, stroke
// and fill are turned off because the picture brings its own border and background.
bool NibFilter::setPicture(ShapedGraphic& g, const NibControlLook& look) {
    auto picture = pictures_.pictureForControl(look, g.geometricBounds().size);
    if (!picture) return false;
    auto ref = ImageReference::referenceWithImage(picture);
    if (auto portfolio = documentPortfolio()) ref = portfolio->addImageReference(ref);
    g.setImageReference(ref, nullptr);
    g.setImageSizing(0, nullptr);
    g.setStrokeStyleDraws(false, nullptr);
    g.setFillStyleDraws(false, nullptr);
    return true;
}

std::shared_ptr<ShapedGraphic> NibFilter::buildGraphicForTopObject(const std::string& identifier, std::string label) {
    const fnd::Value& p = objectProperties(identifier);
    // The label from the hierarchy comes first, then the most specific class name that is not
    // empty.
    if (label.empty())
        for (const char* key : {"className", "custom-class", "class"})
            if (!p[key].stringValue().empty()) {
                label = p[key].stringValue();
                break;
            }
    constexpr double w = 48, h = 48;  // the icons' size
    double y = nextTopLevelY_;
    auto g = ShapedGraphic::graphicWithShapeName("Circle", {20, y, w + 15, w + 15});
    // Icons are first stacked 138 points apart (48 + 90). positionTopLevelObjects moves them
    // later, but an icon without routed lines uses this place as its goal.
    nextTopLevelY_ += h + 90;
    // Identifier "-3" is the application and "-1" the first responder. buildConnections uses the
    // same "-1" for a connection without a destination.
    auto image = iconImage(identifier == "-3" ? 2 : identifier == "-1" ? 1 : 0);
    if (image) {
        g->setImageReference(image, nullptr);
        g->setImageSizing(0, nullptr);
    }
    g->setStrokeStyleDraws(false, nullptr);
    g->setFillStyleDraws(false, nullptr);
    g->setShadowStyleDraws(false, nullptr);
    // The name below the picture.
    g->setTextUseDefaultTextScaleAndOffset(false, nullptr);
    g->setTextScaleFactor(draw::Size{1, 0.5}, nullptr);
    g->setTextOffsetProportionalToGraphicCenter({0, 0.8}, nullptr);
    // The name may be wider than the picture: it overflows rather than being cut.
    g->setTextFlow(TextPositionStyle::FlowOverflow, nullptr);
    g->setAutoWrap(false, nullptr);
    g->setTextContents(label, nullptr);
    model()->addGraphic(g, 3, nullptr);
    topLevelObjects_.push_back(g);
    registerGraphic(identifier, g);
    return g;
}

std::shared_ptr<ShapedGraphic> NibFilter::buildGraphicForWindow(const std::string& identifier) {
    const fnd::Value& p = objectProperties(identifier);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 18});
    registerGraphic(identifier, g);
    model()->addGraphic(g, 3, nullptr);
    g->setFillStyle(FillStyleElement::fillWithColor(windowBackground()), nullptr);
    g->setTextContents(p["title"].stringValue(), nullptr);
    // Holds when contentRectSize cannot be read: a bar 200 wide. Only the width is used.
    draw::Size content{200, 0};
    sizeOf(p["contentRectSize"], content);
    g->setBounds({{500, nextWindowY_}, {std::max(1.0, content.width), 18}}, nullptr);
    // Advances by the bar's height alone, without a gap, so the content view joins it: a bar at
    // 100 ends at 118, where the view begins.
    nextWindowY_ += 18;
    return g;
}

// Places a view and styles it. A view with a parent is placed inside it, one without is stacked in
// the window column, and one with no readable frame takes cellFrame, as matrix cells do. The
// styling runs from general to specific, so later steps override earlier ones.
std::shared_ptr<ShapedGraphic> NibFilter::buildGraphicForView(const std::string& identifier, Graphic* super,
                                                              const draw::Rect& cellFrame, const fnd::Value& node) {
    const fnd::Value& p = objectProperties(identifier);
    auto g = buildGraphicForObject(identifier);
    draw::Point origin;
    draw::Size size;
    if (pointOf(p["frameOrigin"], origin) && sizeOf(p["frameSize"], size)) {
        if (super) {
            draw::Rect s = super->geometricBounds();
            // Frames count y upwards from the parent's bottom edge, the canvas downwards from the
            // top. In a parent at y 100 that is 200 high, a view at 10 and 30 high gets 100 + 200
            // - 10 - 30 = 260, ending 10 above the parent's bottom at 300.
            draw::Point o{s.origin.x + origin.x, s.origin.y + s.size.height - origin.y - size.height};
            // Cut at the parent's right and bottom edges: a view 50 wide starting 20 before the
            // right edge becomes 20 wide. The max keeps a view wholly beyond them from getting a
            // negative size.
            draw::Size cut{std::max(0.0, std::min(size.width, s.origin.x + s.size.width - o.x)),
                           std::max(0.0, std::min(size.height, s.origin.y + s.size.height - o.y))};
            g->setBounds({o, cut}, nullptr);
            g->setShadowStyleDraws(false, nullptr);
        } else {
            g->setBounds({{500, nextWindowY_}, size}, nullptr);
            // Leaves 20 points before the next window or free view.
            nextWindowY_ += size.height + 20;
        }
    } else {
        g->setBounds(cellFrame, nullptr);
    }
    std::string cls = p["class"].stringValue();
    // A cell is pictured as its control, so "NSButtonCell" becomes "NSButton".
    if (cls.size() > 4 && cls.compare(cls.size() - 4, 4, "Cell") == 0) cls.resize(cls.size() - 4);
    if (cls.rfind("NS", 0) == 0 && cls != "NSView" && cls != "NSCustomView") {
        // A control: pictured as the desktop draws it; its cell gives its title and alignment.
        NibControlLook look;
        look.className = cls;
        // A missing key counts as bordered, and likewise below for the background; only an
        // explicit value other than 1 turns them off.
        look.bordered = !p.contains("bordered") || integerOf(p["bordered"], 1) == 1;
        look.drawsBackground = !p.contains("drawsBackground") || integerOf(p["drawsBackground"], 1) == 1;
        look.borderType = integerOf(p["borderType"], -1);
        look.hasVerticalScroller = integerOf(p["hasVerticalScroller"], 0) == 1;
        look.hasHorizontalScroller = integerOf(p["hasHorizontalScroller"], 0) == 1;
        // Set before the cell is read, so that an alignment in the cell can still replace this
        // one.
        if (cls == "NSPopUpButton") {
            g->setHorizontalAlignment(0, nullptr);
            g->setPaddingAroundTextInPixels(6, nullptr);
        }
        if (cls == "NSBox" && p.contains("titlePosition")) g->setTextPlacement(TextPositionStyle::PlacementTop, nullptr);
        // Run on the view and then on its cell. A key that is missing leaves the earlier value, so
        // the cell adds to or overrides what the view said.
        auto readValues = [&](const fnd::Value& from) {
            auto real = [&](const char* key, double& into) {
                if (from[key].isNumber()) into = from[key].realValue();
                else if (from[key].isString()) into = std::strtod(from[key].stringValue().c_str(), nullptr);
            };
            real("doubleValue", look.value);
            real("minValue", look.minimum);
            real("maxValue", look.maximum);
            if (from.contains("state")) look.state = integerOf(from["state"], 0);
            if (from.contains("bezelStyle")) look.bezelStyle = integerOf(from["bezelStyle"], 1);
        };
        readValues(p);
        const auto& children = node["children"].arrayValue();
        // The last child is taken for the control's cell. The classes excluded here hold views or
        // several cells instead, which are drawn on their own.
        if (!children.empty() && cls != "NSBox" && cls != "NSMatrix" && cls != "NSTabView" && cls != "NSScrollView") {
            const fnd::Value& cellNode = children.back();
            std::string cellID = identifierOf(cellNode["object-id"]);
            const fnd::Value& cp = objectProperties(cellID);
            const std::string& cellClass = cp["class"].stringValue();
            // The last child may also be an ordinary subview, so its class must end in "Cell"
            // before its properties are used.
            if (cellClass.size() > 4 && cellClass.compare(cellClass.size() - 4, 4, "Cell") == 0) {
                // The cell shares the control's graphic, so connections made to the cell reach the
                // control.
                registerGraphic(cellID, g);
                if (cp["title"].isString()) g->setTextContents(cp["title"].stringValue(), nullptr);
                else if (cp["stringValue"].isString()) g->setTextContents(cp["stringValue"].stringValue(), nullptr);
                if (cp.contains("alignment")) g->setHorizontalAlignment(modelAlignment(integerOf(cp["alignment"], -1), 0), nullptr);
                if (auto font = fontFromDictionary(cp["font"])) g->textArea()->setFont(*font, nullptr);
                look.buttonType = integerOf(cp["gButtonCellType"], -1);
                if (cp.contains("gBorderType")) look.borderType = integerOf(cp["gBorderType"], -1);
                if (cp.contains("bordered")) look.bordered = integerOf(cp["bordered"], 1) == 1;
                if (cp.contains("drawsBackground")) look.drawsBackground = integerOf(cp["drawsBackground"], 1) == 1;
                readValues(cp);
            }
        }
        // A cell of a matrix is its own node.
        if (p.contains("gButtonCellType")) look.buttonType = integerOf(p["gButtonCellType"], -1);
        // After the cell's alignment has been applied, because the text must start at the left
        // whatever the cell says, or it would run over the box.
        if (look.buttonType == 2 || look.buttonType == 3) {
            // A check box or radio button: its text starts right of the box.
            g->setHorizontalAlignment(0, nullptr);
            g->setPaddingAroundTextInPixels(20, nullptr);
        }
        // Needs the finished look and the final bounds. A control without a picture remains a
        // rectangle with an outline in the shadow colour.
        if (!setPicture(*g, look))
            g->setStrokeStyle(strokeOf(*g)->styleWithColor(draw::Color::named("controlShadowColor").value_or(draw::Color::grayColor())), nullptr);
    }
    if (cls == "NSCustomView" && p["custom-class"].stringValue() != "NSView") {
        draw::Color selected = draw::Color::named("selectedControlColor").value_or(draw::Color::deviceRGB(0.7, 0.8, 1));
        // The selection colour at 80 percent and half transparent, so nested views show through: a
        // red of 0.7 becomes 0.56. A missing custom-class also differs from "NSView" and gets the
        // tint.
        draw::Color dark = draw::Color::deviceRGB(selected.red() * 0.8, selected.green() * 0.8, selected.blue() * 0.8, 0.5);
        g->setFillStyle(FillStyleElement::fillWithColor(dark), nullptr);
        g->setFillStyleDraws(true, nullptr);
        g->setStrokeStyle(strokeOf(*g)->styleWithColor(draw::Color::named("controlShadowColor").value_or(draw::Color::grayColor())), nullptr);
        g->setStrokeStyleDraws(true, nullptr);
        g->setHorizontalAlignment(1, nullptr);
    }
    // Placed last on purpose: a view without a parent takes the window's background even when it
    // was tinted as a custom view just above.
    if (!super) {
        g->setFillStyle(FillStyleElement::fillWithColor(windowBackground()), nullptr);
        g->setFillStyleDraws(true, nullptr);
    }
    return g;
}

// Draws the children of a node inside super and adds them to group, going down through ordinary
// containers. Tables, matrices and tab views each have their own way of placing their contents.
void NibFilter::parseViewHierarchy(const fnd::Value& node, Graphic* super, std::vector<std::shared_ptr<Graphic>>& group,
                                   int depth) {
    // Bounds the recursion, so a deeply nested description cannot exhaust the stack; what lies
    // deeper is not drawn.
    if (depth > MaximumHierarchyDepth) return;
    for (const auto& child : node["children"].arrayValue()) {
        std::string id = identifierOf(child["object-id"]);
        std::string cls = typeForObject(id);
        // A button is a leaf: its child is the cell, which buildGraphicForView has already used.
        if (cls == "NSButton") {
            group.push_back(buildGraphicForView(id, super, {}, child));
            continue;
        }
        // A scroll view around a table becomes a single graphic. Any other scroll view gets false
        // here and is drawn like a common container.
        if (cls == "NSScrollView" && parseScrollViewForTableView(child, super ? super->geometricBounds() : draw::Rect{}, group))
            continue;
        if (!isHandledView(cls)) continue;
        auto t = buildGraphicForView(id, super, {}, child);
        group.push_back(t);
        if (cls == "NSMatrix") {
            draw::Size cell{0, 0}, spacing{0, 0};
            sizeOf(objectProperties(id)["cellSize"], cell);
            sizeOf(objectProperties(id)["intercellSpacing"], spacing);
            parseCells(child, cell, spacing, *t, group);
        } else if (cls == "NSTabView") {
            // The pages form groups of their own, so they are not added to this one.
            parseTabs(child, t->geometricBounds(), depth + 1);
        } else {
            parseViewHierarchy(child, t.get(), group, depth + 1);
        }
    }
}

// Lays the cells out row by row from the matrix's top left corner, since they carry no frames of
// their own; the frame passed on is used for that reason.
void NibFilter::parseCells(const fnd::Value& node, draw::Size cell, draw::Size spacing, Graphic& matrix,
                           std::vector<std::shared_ptr<Graphic>>& group) {
    draw::Rect m = matrix.geometricBounds();
    draw::Rect frame{m.origin, cell};
    // Cells smaller than a point would never fill a row: the row breaks after each.
    for (const auto& child : node["children"].arrayValue()) {
        // The prototype is only a pattern for new cells and takes up no place in the grid.
        if (child["label"].stringValue() == "Prototype Button Cell") continue;
        group.push_back(buildGraphicForView(identifierOf(child["object-id"]), &matrix, frame, child));
        // The row ends when the next cell would start at or past the right edge. In a matrix 100
        // wide with cells of 48 and a spacing of 4, the second starts at 52 and the next would
        // start at 104, so there are two to a row.
        if (frame.origin.x + cell.width + spacing.width >= m.origin.x + m.size.width || cell.width + spacing.width < 1) {
            frame.origin.x = m.origin.x;
            frame.origin.y += cell.height + spacing.height;
        } else {
            frame.origin.x += cell.width + spacing.width;
        }
    }
}

// Gives each tab page a group of its own. A page has no parent graphic, so one with a readable
// frame is stacked among the windows, and one without lies over the tab view's bounds. The depth
// is passed on and raised, so tab views nested in pages still meet the limit.
void NibFilter::parseTabs(const fnd::Value& node, const draw::Rect& bounds, int depth) {
    for (const auto& item : node["children"].arrayValue()) {
        const auto& children = item["children"].arrayValue();
        if (children.empty()) continue;
        const fnd::Value& content = children.back();
        auto graphic = buildGraphicForView(identifierOf(content["object-id"]), nullptr, bounds, item);
        // The tab item shares its page's graphic, so a connection to the item ends at the page.
        registerGraphic(identifierOf(item["object-id"]), graphic);
        std::vector<std::shared_ptr<Graphic>> group{graphic};
        parseViewHierarchy(content, graphic.get(), group, depth + 1);
        viewGroups_.push_back(std::move(group));
    }
}

// Draws the first table or outline view among the children as one graphic with the scroll view's
// frame. It returns false before drawing anything when there is none, so the caller can still
// handle the scroll view itself.
bool NibFilter::parseScrollViewForTableView(const fnd::Value& node, const draw::Rect& bounds,
                                            std::vector<std::shared_ptr<Graphic>>& group) {
    for (const auto& child : node["children"].arrayValue()) {
        std::string id = identifierOf(child["object-id"]);
        std::string cls = typeForObject(id);
        if (cls != "NSTableView" && cls != "NSOutlineView") continue;
        auto g = buildGraphicForObject(id);
        g->setFillStyleDraws(false, nullptr);
        // The table's columns, their titles side by side as the header shows them.
        std::string titles;
        for (const auto& column : child["children"].arrayValue()) {
            const fnd::Value& cp = objectProperties(identifierOf(column["object-id"]));
            if (cp["class"].stringValue() != "NSTableColumn") continue;
            if (!titles.empty()) titles += " | ";
            titles += cp["headerCell.title"].stringValue();
        }
        std::string scrollID = identifierOf(node["object-id"]);
        const fnd::Value& sp = objectProperties(scrollID);
        draw::Point o;
        draw::Size s;
        // The scroll view's frame is the visible part, while the table may be larger. If only one
        // half can be read, both are reset, so the table's own frame is not mixed with part of the
        // other.
        if (!pointOf(sp["frameOrigin"], o) || !sizeOf(sp["frameSize"], s)) {
            o = {0, 0};
            s = {100, 100};
            pointOf(objectProperties(id)["frameOrigin"], o);
            sizeOf(objectProperties(id)["frameSize"], s);
        }
        // The same turn from upward to downward y, and the same cut at the right and bottom edges,
        // as in buildGraphicForView.
        draw::Point at{bounds.origin.x + o.x, bounds.origin.y + bounds.size.height - o.y - s.height};
        draw::Size cut{std::max(0.0, std::min(s.width, bounds.origin.x + bounds.size.width - at.x)),
                       std::max(0.0, std::min(s.height, bounds.origin.y + bounds.size.height - at.y))};
        g->setBounds({at, cut}, nullptr);
        // The table's picture: its header with the column titles, rows, scrollers.
        NibControlLook look;
        look.className = cls;
        const fnd::Value& tp = objectProperties(id);
        for (const auto& column : child["children"].arrayValue()) {
            const fnd::Value& cp = objectProperties(identifierOf(column["object-id"]));
            if (cp["class"].stringValue() != "NSTableColumn" || integerOf(cp["hidden"], 0) == 1) continue;
            // The width within the column's own limits.
            double width = numberOf(cp["width"], 100);
            const double least = numberOf(cp["minWidth"], 0), most = numberOf(cp["maxWidth"], 20000);
            // The largest width is applied before the smallest, so the smallest wins if they
            // conflict. A width of 30 with a minimum of 40 becomes 40; a maximum of 0 or less is
            // no limit.
            if (std::isfinite(most) && most > 0 && width > most) width = most;
            if (std::isfinite(least) && width < least) width = least;
            look.columns.emplace_back(cp["headerCell.title"].stringValue(), std::isfinite(width) ? std::clamp(width, 1.0, 20000.0) : 100);
            // The header's alignment (the platform's codes: 0 left, 1 right, 2 centre) and font.
            const long alignment = integerOf(cp["headerCell.alignment"], 0);
            // Pushed in step with the column above, so the same index serves both lists; hidden
            // columns are missing from both. An unknown code counts as left.
            look.columnAlignments.push_back(alignment == 1 || alignment == 2 ? static_cast<int>(alignment) : 0);
            // There is one header size for the whole table, so the last column with a usable font
            // decides it.
            if (auto font = fontFromDictionary(cp["headerCell.font"])) look.headerFontSize = font->pointSize();
        }
        look.alternatingRows = integerOf(tp["usesAlternatingRowBackgroundColors"], 0) == 1;
        if (const double rowHeight = numberOf(tp["rowHeight"], look.rowHeight); std::isfinite(rowHeight))
            look.rowHeight = rowHeight;
        // Keeps the two bits the picture knows, lines between columns and between rows: 7 becomes
        // 3.
        look.gridStyleMask = static_cast<int>(integerOf(tp["gridStyleMask"], 0) & 3);
        look.hasVerticalScroller = integerOf(sp["hasVerticalScroller"], 1) == 1;
        look.hasHorizontalScroller = integerOf(sp["hasHorizontalScroller"], 0) == 1;
        look.borderType = integerOf(sp["borderType"], 1);
        if (!setPicture(*g, look)) {
            // No picture: the titles side by side, as the header shows them.
            if (!titles.empty()) g->setTextContents(titles, nullptr);
            g->setTextPlacement(TextPositionStyle::PlacementTop, nullptr);
        }
        // The graphic already stands under the table's identifier; adding the scroll view's lets
        // connections to either find it.
        registerGraphic(scrollID, g);
        group.push_back(g);
        return true;
    }
    return false;
}

// ---- connections -------------------------------------------------------------------------------

void NibFilter::buildConnections() {
    // Each outlet or action with both ends drawn becomes a line on the layer for its kind. The
    // lines run straight from graphic to graphic at first; explodeViewGroupConnections adds the
    // bends.
    for (const auto& [key, c] : properties_["com.apple.ibtool.document.connections"].dictionaryValue()) {
        (void)key;
        std::string source = identifierOf(c["source-id"]);
        // A connection without a destination goes to the first responder's icon.
        std::string destination = c.contains("destination-id") ? identifierOf(c["destination-id"]) : "-1";
        Graphic* from = graphicForObject(source);
        Graphic* to = graphicForObject(destination);
        if (!from || !to) continue;
        const std::string& type = c["type"].stringValue();
        const std::string& label = c["label"].stringValue();
        bool outlet = type == "IBOutletConnection" || type == "IBCocoaOutletConnection";
        bool action = type == "IBActionConnection" || type == "IBCocoaActionConnection";
        if (!outlet && !action) continue;
        int layer;
        draw::Color colour;
        bool labelled = true;
        // The key view chain is an outlet by type, so it must be picked out before the general
        // outlet case. It gets no label, since the layer and the colour already tell what it is.
        if (outlet && label == "nextKeyView") {
            layer = 2;
            colour = draw::Color::greenColor();
            labelled = false;
        } else if (outlet) {
            layer = 1;
            colour = draw::Color::blueColor();
        } else {
            layer = 0;
            colour = draw::Color::redColor();
        }
        // Placeholder points, until connectLine ties the line to its two graphics.
        auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
        draw::Color translucent = draw::Color::deviceRGB(colour.red(), colour.green(), colour.blue(), 0.4);
        line->setStrokeStyle(strokeOf(*line)->styleWithColor(translucent)->styleWithLineWidth(1.5), nullptr);
        line->setHeadArrow(LineEnd::lineEndForType(1), nullptr);
        line->setHeadScale(0.5, nullptr);
        model()->addGraphic(line, static_cast<std::size_t>(layer), nullptr);
        // An action passes its ends the other way round, so its arrow points from destination to
        // source where an outlet's points from source to destination, or the reverse for both.
        if (outlet) connectLine(*line, from, to);
        else connectLine(*line, to, from);
        lines_.push_back(line);
        if (labelled && !label.empty()) {
            auto l = line->createLabel(nullptr);
            draw::TextAttributes a = draw::AttributedString::defaultAttributes();
            a.font = draw::Font::systemFont(8);
            a.foregroundColor = colour;
            l->textArea()->setContents(draw::AttributedString(label, a), nullptr);
            l->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
            sizeToFitTextUnwrapped(*l, nullptr);
            // The middle is a provisional place. setLabelPositions moves the label to the channel
            // once the line has its bends.
            if (auto lc = l->labelConnection()) {
                lc->setPosition(0.5);
                lc->setOffset(4);
                l->placeOnLabelConnection(nullptr);
            }
        }
    }
}

void NibFilter::explodeViewGroupConnections() {
    double m = 20;
    // Each group gets the lowest y it may use and returns the one for the next, so the rows of
    // different groups do not overlap in the channel.
    for (const auto& group : viewGroups_) m = explodeConnectionsInGraphics(group, m);
}

// Gives each line that leaves the group a row of its own: from the graphic to a point on a circle
// around the group, then level to the channel and on to the other end. The group moves down if its
// first row would lie above minimumY. The result is the last row plus 20, or minimumY unchanged
// when no line leaves.
double NibFilter::explodeConnectionsInGraphics(const std::vector<std::shared_ptr<Graphic>>& group, double minimumY) {
    if (group.empty()) return minimumY;
    std::set<const Graphic*> inGroup;
    draw::Rect u = group.front()->geometricBounds();
    for (const auto& g : group) {
        inGroup.insert(g.get());
        u = draw::unionRect(u, g->geometricBounds());
    }
    std::vector<LineGraphic*> leaving;
    std::set<LineGraphic*> seen;
    // Going backwards sets the order that the stable sort below keeps for lines it finds equal.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        auto connected = (*it)->connectedLinelikeGraphics();
        for (auto c = connected.rbegin(); c != connected.rend(); ++c) {
            auto* line = dynamic_cast<LineGraphic*>(*c);
            if (!line || !line->headGraphic() || !line->tailGraphic() || seen.count(line)) continue;
            // Only lines with exactly one end in the group count; those between two members stay
            // straight.
            bool out = (line->tailGraphic() == it->get() && !inGroup.count(line->headGraphic())) ||
                       (line->headGraphic() == it->get() && !inGroup.count(line->tailGraphic()));
            if (out && seen.insert(line).second) leaving.push_back(line);
        }
    }
    if (leaving.empty()) return minimumY;
    const double centerY = u.origin.y + u.size.height / 2;
    // The end of a leaving line that lies in the group.
    auto inner = [&](LineGraphic* l) { return inGroup.count(l->tailGraphic()) ? l->tailGraphic() : l->headGraphic(); };
    // Rows follow the height of the inner graphics. Among graphics at the same height, those
    // further right get the higher row in the upper half and the lower row in the lower half, so
    // their lines pass outside their left neighbours. On a full tie, lines coming in precede lines
    // going out.
    std::stable_sort(leaving.begin(), leaving.end(), [&](LineGraphic* a, LineGraphic* b) {
        draw::Rect ra = inner(a)->geometricBounds(), rb = inner(b)->geometricBounds();
        if (ra.origin.y != rb.origin.y) return ra.origin.y < rb.origin.y;
        if (ra.origin.x != rb.origin.x) return ra.origin.y <= centerY ? ra.origin.x > rb.origin.x : ra.origin.x < rb.origin.x;
        bool aOut = !inGroup.count(a->tailGraphic()), bOut = !inGroup.count(b->tailGraphic());
        return aOut && !bOut;
    });
    const double n = static_cast<double>(leaving.size());
    const double r0 = std::max(u.size.width, u.size.height) / 2;
    // Half the longer side times the root of 2 reaches the corners of a square around the group,
    // so the circle encloses all of it.
    double radius = r0 * std::sqrt(2.0);
    double y0, spacing;
    // With at least 15 points per gap, the rows spread over the group's height: 5 lines on 120
    // points are 30 apart. A single line gets spacing 0, which also avoids dividing by zero.
    if (u.size.height >= (n - 1) * 15) {
        y0 = u.origin.y;
        spacing = n > 1 ? u.size.height / (n - 1) : 0;
    } else {
        // Too many lines for the height: rows 15 apart, centred on the group. Nine lines span 120
        // points, so on a group 60 high they start 30 above its top and end 30 below its bottom.
        spacing = 15;
        y0 = u.origin.y + u.size.height / 2 - (n - 1) * 7.5;
        if ((n - 1) * 7.5 > 2 * r0) radius = (n - 1) * 7.5 * std::sqrt(2.0);
    }
    // The rows and the union rectangle move with the graphics, because the centre and the exits
    // below are worked out from them.
    if (minimumY - y0 > 0) {
        double d = minimumY - y0;
        for (const auto& g : group) g->moveBy(0, d, nullptr);
        y0 += d;
        u.origin.y += d;
    }
    const double cx = u.origin.x + u.size.width / 2, cy = u.origin.y + u.size.height / 2;
    // Rows beyond the circle get a circle that reaches them.
    radius = std::max(radius, std::abs(cy - y0) + 1);
    radius = std::max(radius, std::abs(cy - (y0 + (n - 1) * spacing)) + 1);
    double y = y0;
    for (std::size_t k = 0; k < leaving.size(); ++k) {
        y = y0 + static_cast<double>(k) * spacing;
        double dy = std::abs(cy - y);
        // Where the row meets the left side of the circle. With the centre at x 600, a radius of
        // 100 and a row 60 from the centre, the root gives 80 and the exit is at 520.
        draw::Point exit{std::floor(cx - std::sqrt(std::max(0.0, radius * radius - dy * dy))), std::floor(y)};
        LineGraphic* line = leaving[k];
        // The channel point goes in first and the exit then on the group's side of it: tail, exit,
        // channel, head when the tail is inside, otherwise tail, channel, exit, head. Either way
        // the point at index 1 lies on the row, which positionTopLevelObjects and
        // setLabelPositions read.
        line->insertPoint({Channel, std::floor(y)}, 1, nullptr);
        line->insertPoint(exit, inGroup.count(line->tailGraphic()) ? 1 : 2, nullptr);
    }
    return y + 20;
}

// Moves each icon beside the middle of its lines' rows, keeping clear of the icons already placed.
// A second pass centres the column and brings it below y 0, which has to wait until the widest
// icon and the highest top are known.
void NibFilter::positionTopLevelObjects() {
    double widest = 0, top = 0;
    std::vector<draw::Rect> placed;
    for (const auto& icon : topLevelObjects_) {
        Graphic* holder = icon->group() ? static_cast<Graphic*>(icon->group()) : icon.get();
        draw::Rect b = holder->geometricBounds();
        double smallest = 999999, largest = 0;
        bool rows = false;
        // More than three points means the line was given a row; a straight line says nothing
        // about where the icon should be.
        for (Graphic* c : holder->connectedLinelikeGraphics())
            if (auto* line = dynamic_cast<LineGraphic*>(c); line && line->points().size() > 3) {
                double ry = line->points()[1].y;
                smallest = std::min(smallest, ry);
                largest = std::max(largest, ry);
                rows = true;
            }
        double c = rows ? (smallest + largest) / 2 : b.origin.y + b.size.height / 2;
        // Two candidates: the bottom edge for moving up and the top edge for moving down. Each is
        // pushed past the icons in its way, and the nearer one wins.
        double bottom = std::floor(c + b.size.height / 2), topCandidate = std::ceil(c - b.size.height / 2);
        for (auto j = placed.rbegin(); j != placed.rend(); ++j) {
            // Keeps 75 points between icons. With one placed from 100 to 160, another 60 high that
            // wants its centre at 130 may end at 25 or start at 235. Both are 105 from the goal,
            // and a tie goes below.
            if (j->origin.y - 75 <= bottom && bottom <= j->origin.y + j->size.height + 75) bottom = j->origin.y - 75;
            if (j->origin.y - 75 <= topCandidate && topCandidate <= j->origin.y + j->size.height + 75)
                topCandidate = j->origin.y + j->size.height + 75;
        }
        widest = std::max(widest, b.size.width);
        double newTop = std::abs(bottom - c) < std::abs(topCandidate - c) ? bottom - b.size.height : topCandidate;
        holder->setBounds({{b.origin.x, newTop}, b.size}, nullptr);
        top = std::min(top, newTop);
        placed.push_back(holder->geometricBounds());
    }
    for (const auto& icon : topLevelObjects_) {
        Graphic* holder = icon->group() ? static_cast<Graphic*>(icon->group()) : icon.get();
        draw::Rect b = holder->geometricBounds();
        // Centres each icon in a column that starts at x 20 and is as wide as the widest. If the
        // highest top is -40, all icons move down by 40.
        holder->setBounds({{std::floor((widest - b.size.width) / 2 + 20), b.origin.y - (top < 0 ? top : 0)}, b.size}, nullptr);
    }
}

// Slides each label along its line to just right of the channel, where the rows keep the labels
// apart. It needs the final points, so it runs after the routing and the moving of the icons.
void NibFilter::setLabelPositions() {
    for (const auto& line : lines_) {
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        if (labels.empty() || line->points().size() < 2 || !labels.front()->labelConnection()) continue;
        Graphic* label = labels.front();
        const auto& pts = line->points();
        // The label's centre when its left edge is at 210 on the line's row: a label 40 wide aims
        // for x 230.
        draw::Point target{210 + label->geometricBounds().size.width / 2, pts[1].y};
        // The fraction of the way along the line's points nearest to the target.
        double total = 0, best = INFINITY, at = 0;
        for (std::size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        double run = 0;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            draw::Point a = pts[i - 1], b = pts[i];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            // Projects the target onto the segment and clamps to its ends. A segment of length 0
            // takes its start, which avoids dividing by zero.
            double t = len > 0 ? std::clamp(((target.x - a.x) * (b.x - a.x) + (target.y - a.y) * (b.y - a.y)) / (len * len), 0.0, 1.0) : 0;
            double d = std::hypot(a.x + t * (b.x - a.x) - target.x, a.y + t * (b.y - a.y) - target.y);
            if (d < best) {
                best = d;
                // The length walked so far plus the part of this segment. Halfway along the second
                // of two segments of 100 gives 150, and 150 of 200 is the position 0.75.
                at = run + t * len;
            }
            run += len;
        }
        double position = total > 0 ? at / total : 0;
        if (!std::isfinite(position)) position = 0;
        label->labelConnection()->setPosition(position);
        label->placeOnLabelConnection(nullptr);
    }
}
