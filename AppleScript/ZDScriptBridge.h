#pragma once
// ZDScriptBridge: the document model as scripts see it, declared from the
// scripting dictionary (ZDScriptDictionary) on the ZorvJS runtime: the
// application, documents, windows, canvases, graphics, shapes and lines,
// their properties by key and their commands. Properties with a model key
// read and write the model's properties by key (ZDPropertyTable); the
// others have bodies here. Every change goes through the document's undo
// manager; a read-only document refuses changes (error 6).
//
// The window and export services belong to the application: it installs
// them (setWindowsProvider, setExportHandler, setCloseAllHandler).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZorvJS/ZJSConfiguration.h"
#include "ZorvJS/ZJSRuntime.h"
#include "draw/Geometry.h"

class Graphic;
class ZDExportSettings;
class ZDLayer;
class ZDModel;
class ZDPortfolio;

// One document window as scripts drive it.
class ZDScriptWindow {
public:
    virtual ~ZDScriptWindow() = default;
    // The zoom level of the canvas shown (1 is actual size).
    virtual double zoom() const = 0;
    // No zoom is actual size. Answers the message a value out of range fails
    // the script with (empty when it is in range).
    virtual std::string setZoom(std::optional<double> zoom) = 0;
    virtual std::shared_ptr<ZDModel> canvas() const = 0;
    // False when the window cannot show the canvas (one of another document).
    virtual bool setCanvas(const std::shared_ptr<ZDModel>& canvas) = 0;
    virtual std::vector<std::shared_ptr<Graphic>> selection() const = 0;
    virtual void select(const std::vector<std::shared_ptr<Graphic>>& graphics, bool extending) = 0;
    // The canvas view: its visible rectangle (its own coordinates; empty
    // without a canvas view); setting one zooms to fit it and scrolls it into view.
    virtual draw::Rect visibleRect() const { return {}; }
    virtual void setVisibleRect(const draw::Rect& rect) { (void)rect; }
    virtual void scrollRectToVisible(const draw::Rect& rect) { (void)rect; }
    // Zoom and centre for a canvas of the window: at once for the canvas
    // shown, else kept for the next time it is shown.
    virtual void setViewForCanvas(const std::shared_ptr<ZDModel>& canvas, double zoom, draw::Point center) {
        (void)canvas, (void)zoom, (void)center;
    }
    virtual void deselect(const std::vector<std::shared_ptr<Graphic>>& graphics) { (void)graphics; }
    // Starts editing the graphic's text in the canvas view.
    virtual void edit(const std::shared_ptr<Graphic>& graphic) { (void)graphic; }
    // Whether the window has its canvas view now (scripts see it as a GraphicView).
    virtual bool hasCanvasView() const { return false; }
    // What the window's inspectors show for its responders: the graphics, the
    // canvas, and whether the canvas view is among the responders.
    struct Inspected {
        std::vector<std::shared_ptr<Graphic>> graphics;
        std::shared_ptr<ZDModel> canvas;
        bool canvasView = false;
    };
    virtual Inspected inspected() const { return {selection(), canvas(), hasCanvasView()}; }
};

// What a plug-in action or a window's selection acts on: graphics, the
// canvas (asked for when a script reads it) and the canvas view among the
// objects, when there is one.
struct ZDScriptSelection {
    std::vector<std::weak_ptr<Graphic>> graphics;
    std::function<std::shared_ptr<ZDModel>()> canvas;
    std::weak_ptr<ZDScriptWindow> view;
};

struct ZDScriptExportRequest {
    std::string path, format;
    int area = 3;  // the export area enumeration (3: the current canvas)
    std::shared_ptr<ZDModel> canvas;
    // The settings of this export alone: new settings (not the document's) with the command's area and properties.
    std::shared_ptr<ZDExportSettings> settings;
    // The export type of the format (the export types' enumeration).
    int exportType = -1;
    // The scale the command's properties give (1: actual size); none: actual size.
    std::optional<double> scale;
};

class ZDScriptBridge {
public:
    using WindowsProvider = std::function<std::vector<std::shared_ptr<ZDScriptWindow>>(ZDPortfolio&)>;
    // Answers the failure's message, or "" when the file was written.
    using ExportHandler = std::function<std::string(ZDPortfolio&, const ZDScriptExportRequest&)>;
    static void setWindowsProvider(WindowsProvider provider);
    // The document's windows as scripts see them (none without a provider).
    static std::vector<std::shared_ptr<ZDScriptWindow>> windowsOf(ZDPortfolio& portfolio);
    static void setExportHandler(ExportHandler handler);
    static void setCloseAllHandler(std::function<void()> handler);
    static void setDocumentsProvider(std::function<std::vector<std::shared_ptr<ZDPortfolio>>()> provider);
    // Opens or makes documents for scripts. Each answers the document, or
    // null with the reading error's description in error. openDocument answers
    // null with no error for a file that opens no document (a shortcut set).
    struct DocumentServices {
        // A new untitled document; from the template file when the path is not empty.
        std::function<std::shared_ptr<ZDPortfolio>(const std::string& templatePath, std::string& error)> makeDocument;
        // The file opened in a window (the open document when it already is).
        std::function<std::shared_ptr<ZDPortfolio>(const std::string& path, std::string& error)> openDocument;
        // The file read without a window, to copy from (imports).
        std::function<std::shared_ptr<ZDPortfolio>(const std::string& path, std::string& error)> readDocument;
    };
    static void setDocumentServices(DocumentServices services);

    // The application's module: a class per class of the dictionary.
    static std::shared_ptr<const zjs::Module> module();
    // A runtime of the module alone, classes under their own names.
    explicit ZDScriptBridge(std::weak_ptr<ZDPortfolio> portfolio);
    ZDScriptBridge(std::weak_ptr<ZDPortfolio> portfolio, const zjs::Configuration& configuration);
    ~ZDScriptBridge();
    ZDScriptBridge(const ZDScriptBridge&) = delete;
    ZDScriptBridge& operator=(const ZDScriptBridge&) = delete;

    zjs::Runtime& runtime() { return runtime_; }
    std::shared_ptr<ZDPortfolio> portfolio() const { return portfolio_.lock(); }

    kit::JSValue application();
    kit::JSValue document(const std::shared_ptr<ZDPortfolio>& portfolio);
    kit::JSValue document() { return document(portfolio()); }
    kit::JSValue canvas(const std::shared_ptr<ZDModel>& canvas);
    kit::JSValue graphic(const std::shared_ptr<Graphic>& graphic);
    kit::JSValue window(const std::shared_ptr<ZDScriptWindow>& window);
    // The window's canvas view, or null while it has none.
    kit::JSValue graphicView(const std::shared_ptr<ZDScriptWindow>& window);
    kit::JSValue layer(const std::shared_ptr<ZDLayer>& layer);
    // A new selection object on every call.
    kit::JSValue selection(ZDScriptSelection selection);

    // What the application's clickedGraphic answers, and where a script's choice of it goes.
    std::function<std::shared_ptr<Graphic>()> clickedGraphic;
    std::function<void(const std::shared_ptr<Graphic>&)> setClickedGraphic;
    // The export settings the application keeps for scripts (none at first).
    std::function<std::shared_ptr<ZDExportSettings>()> storedExportSettings;
    std::function<void(std::shared_ptr<ZDExportSettings>)> setStoredExportSettings;

    // The script class of a graphic ("Shape", "Line", "Graphic").
    static std::string classForGraphic(const Graphic& graphic);

    // The graphic's properties as a script record ("{fill color:{65535, 0, 0}, ...}"): every
    // writable property with a value, less those the graphic leaves out of a written record.
    static std::string scriptRecord(const Graphic& graphic);
    // The same properties as a JavaScript object literal under their script
    // names ("{fillColor: [1, 0, 0, 1], ...}").
    static std::string scriptRecordJavaScript(const Graphic& graphic);

    // An object kept for as long as the bridge lives (table slices, user data
    // items): the one made for the key, made on first use and again when
    // isCurrent says the one held no longer stands for what the key names.
    std::shared_ptr<void> retained(const std::string& key, const std::function<std::shared_ptr<void>()>& make,
                                   const std::function<bool(const std::shared_ptr<void>&)>& isCurrent = nullptr);

private:
    static std::string scriptRecordIn(const Graphic& graphic, bool javaScript);
    std::weak_ptr<ZDPortfolio> portfolio_;
    zjs::Runtime runtime_;
    std::shared_ptr<int> application_ = std::make_shared<int>(0);
    std::map<std::string, std::shared_ptr<void>> retained_;
};
