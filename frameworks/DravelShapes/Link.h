#pragma once
// Actions of graphics: what a click on a graphic does where links are
// followed (presentation and browse mode).
//
// Link types: 0 web address (url), 1 compiled script, 2 script source,
// 3 document jump, 4 file (fileReference), 5 layers action, 6 plug-in action.
// Links and their parts are immutable; graphics hold std::shared_ptr<const Link>.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Error.h"
#include "foundation/Value.h"

class Graphic;
class ZDModel;
class ZDLayer;
class PropertyListExportContext;
class PropertyListImportContext;

namespace fnd {
class UndoManager;
}

// A file a link opens: an absolute path and, when the document is saved, the
// path relative to the document's folder (tried first when reading back).
class ZDFileReference {
public:
    ZDFileReference() = default;
    explicit ZDFileReference(std::string path, std::string relativePath = {});
    // A reference to an existing file or folder; none, with the reason in
    // error, when the path is empty, relative or names nothing.
    static std::optional<ZDFileReference> referenceWithPath(const std::string& path, fnd::Error* error);
    const std::string& path() const { return path_; }
    const std::string& relativePath() const { return relative_; }
    // The file's name, for display.
    std::string displayString() const;
    // The path resolved against the document's folder (relative path when
    // that file exists, else the absolute path).
    std::string resolvedPathRelativeTo(const std::string& documentFolder) const;
    fnd::Value propertyListRepresentation() const;
    static ZDFileReference fromPropertyList(const fnd::Value& plist);
    bool operator==(const ZDFileReference&) const = default;

private:
    std::string path_;
    std::string relative_;
};

// A jump to a place in the document. Types: 1 a graphic, 2 a point of a
// canvas (centre point), 3 a rectangle of a canvas (zoom rectangle), 4 the
// previous canvas, 5 the next canvas, 6 a canvas. Canvases and graphics are
// held weakly (they must be owned by a shared_ptr to be held at all) and
// written by index and unique identifier; restoreArchivedJump binds them
// after a load. A jump whose canvas or graphic was deleted answers null for
// it and is no longer valid.
class DocumentJump {
public:
    enum : int { GraphicJump = 1, PointJump = 2, ZoomRectJump = 3, PreviousModelJump = 4, NextModelJump = 5, ModelJump = 6 };

    DocumentJump() = default;
    static std::shared_ptr<DocumentJump> jumpWithModel(ZDModel* model);
    static std::shared_ptr<DocumentJump> jumpWithSelectedGraphic(Graphic* graphic, ZDModel* model);
    static std::shared_ptr<DocumentJump> jumpWithViewPoint(draw::Point point, ZDModel* model);
    static std::shared_ptr<DocumentJump> jumpWithZoomRect(const draw::Rect& rect, ZDModel* model);
    static std::shared_ptr<DocumentJump> previousModelJump();
    static std::shared_ptr<DocumentJump> nextModelJump();

    int type() const { return type_; }
    // Non-owning; null once the object is gone.
    ZDModel* model() const;
    Graphic* graphic() const;
    draw::Point centerPoint() const { return center_; }
    draw::Rect zoomRect() const { return zoom_; }
    // Archived references, until restored.
    long modelIndex() const { return modelIndex_; }
    long graphicUniqueID() const { return graphicUID_; }
    // Whether the jump can be followed: types 4 and 5 always; the others
    // need their canvas (and type 1 its graphic).
    bool isValid() const;

    // Binds the archived canvas index and graphic identifier to objects.
    // `models` are the document's canvases in order; graphicForID finds a
    // graphic of a canvas by unique identifier.
    void restore(const std::vector<ZDModel*>& models, Graphic* graphic);
    void setArchivedModelIndex(long index) { modelIndex_ = index; }

    // "JumpType", "ModelIndex", "GraphicID", "Point", "Rect".
    fnd::Value propertyListRepresentation(long modelIndex, long graphicUniqueID) const;
    static std::shared_ptr<DocumentJump> fromPropertyList(const fnd::Value& plist);

private:
    int type_ = ModelJump;
    void setModel(ZDModel* model);
    void setGraphic(Graphic* graphic);

    std::weak_ptr<ZDModel> model_;
    std::weak_ptr<Graphic> graphic_;
    draw::Point center_;
    draw::Rect zoom_;
    long modelIndex_ = -1;
    long graphicUID_ = 0;
};

// Shows, hides or toggles layers. Each entry names a layer (by name, within
// the canvas of the clicked graphic) and an action: 0 none, 1 show, 2 hide,
// 3 toggle.
class LayersActionLink {
public:
    enum : int { None = 0, Show = 1, Hide = 2, Toggle = 3 };
    struct Entry {
        std::string layerName;
        int type = None;
        ZDLayer* layer = nullptr;  // bound by restoreArchivedLayerActionLink; non-owning
        bool operator==(const Entry& o) const { return layerName == o.layerName && type == o.type; }
    };

    LayersActionLink() = default;
    explicit LayersActionLink(std::vector<Entry> entries) : entries_(std::move(entries)) {}
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>& mutableEntries() { return entries_; }

    // The visibility a layer gets from an action (current visibility given).
    static bool visibilityAfterAction(int type, bool visible);
    // Performs the action through the hook the canvas installs (the layers'
    // undoable visibility setter); does nothing without one.
    void performActionWithUndoManager(fnd::UndoManager* undoManager) const;
    using PerformFunction = void (*)(const LayersActionLink&, fnd::UndoManager*);
    static void setPerformFunction(PerformFunction f);
    // Binds each entry to the layer of its name in a canvas, through the
    // function the canvas code installs (entries stay unbound without one).
    using LayerResolver = ZDLayer* (*)(ZDModel* model, const std::string& layerName);
    static void setLayerResolver(LayerResolver f);
    void bindLayersInModel(ZDModel* model);

    fnd::Value propertyListRepresentation() const;
    static std::shared_ptr<LayersActionLink> fromPropertyList(const fnd::Value& plist);
    bool operator==(const LayersActionLink& o) const { return entries_ == o.entries_; }

private:
    std::vector<Entry> entries_;
};

class Link {
public:
    enum : int { URLLink = 0, ScriptLink = 1, ScriptSourceLink = 2, JumpLink = 3, FileLink = 4, LayersLink = 5, PluginLink = 6 };

    static std::shared_ptr<Link> linkWithURLString(std::string url);
    // Compiled scripts are kept as their source text plus a marker.
    static std::shared_ptr<Link> linkWithScript(std::string compiledScriptSource);
    static std::shared_ptr<Link> linkWithScriptSource(std::string source);
    static std::shared_ptr<Link> linkWithDocumentJump(std::shared_ptr<DocumentJump> jump);
    static std::shared_ptr<Link> linkWithFileReference(ZDFileReference file);
    static std::shared_ptr<Link> linkWithLayersActionLink(std::shared_ptr<LayersActionLink> layers);
    static std::shared_ptr<Link> linkWithJavascriptPlugin(std::string plugin, std::string action);

    int linkType() const { return type_; }
    const std::string& url() const { return url_; }
    const std::string& script() const { return script_; }
    const std::string& scriptSource() const { return scriptSource_; }
    const std::shared_ptr<DocumentJump>& documentJump() const { return jump_; }
    const ZDFileReference& fileReference() const { return file_; }
    const std::shared_ptr<LayersActionLink>& layersActionLink() const { return layers_; }
    const std::string& javascriptPluginReference() const { return plugin_; }
    const std::string& javascriptAction() const { return pluginAction_; }
    // What the link shows in a tool tip or list.
    std::string displayString() const;

    // The jump's canvas and graphic are written by index and identifier,
    // which the export context supplies.
    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const;
    static std::shared_ptr<Link> fromPropertyList(const fnd::Value& plist);
    bool isEqualToLink(const Link& other) const;

private:
    int type_ = URLLink;
    std::string url_;
    std::string script_;
    std::string scriptSource_;
    std::shared_ptr<DocumentJump> jump_;
    ZDFileReference file_;
    std::shared_ptr<LayersActionLink> layers_;
    std::string plugin_;
    std::string pluginAction_;
};
