/*
 * Holds what a link can lead to (a URL, a script, a file, a plugin action, a place in a document
 * or a set of layer actions) and converts it to and from property lists. A link carries a type and
 * the payload that goes with it, and display, writing and reading all switch on that type. Jumps
 * refer to their targets weakly, so one read from a property list has only an index and an ID
 * until restore() supplies live objects. Layer entries likewise hold just names until
 * bindLayersInModel() runs. Finding layers and performing their actions go through two function
 * pointers shared by the whole program, which must be installed beforehand.
 */
#include "DravelShapes/Link.h"

#include <sys/stat.h>

#include <cerrno>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDModel.h"

// ---- file references --------------------------------------------------------------

ZDFileReference::ZDFileReference(std::string path, std::string relativePath)
    : path_(std::move(path)), relative_(std::move(relativePath)) {}

// Accepts only an absolute path that exists at the time of the call. A relative path is refused as
// ENOENT without asking the file system, and stat() follows symbolic links, so a dangling one is
// refused too. The error pointer may be null.
std::optional<ZDFileReference> ZDFileReference::referenceWithPath(const std::string& path, fnd::Error* error) {
    int err = 0;
    struct stat st {};
    // The empty test has to come first, because front() on an empty string is undefined.
    if (path.empty() || path.front() != '/') err = ENOENT;
    else if (::stat(path.c_str(), &st) != 0) err = errno;
    if (err == 0) return ZDFileReference(path);
    if (error) {
        *error = fnd::Error::posix(err, path);
        // Set after the assignment above, which would otherwise overwrite this text.
        error->localizedDescription = "The file \"" + (path.empty() ? std::string("(none)") : path) +
                                      "\" cannot be linked: it could not be found.";
    }
    return std::nullopt;
}

std::string ZDFileReference::displayString() const {
    auto slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

// Tries the path relative to the folder first, so a document moved together with its files finds
// the moved ones: folder "/new" and relative path "img/a.png" give "/new/img/a.png" if that
// exists. Otherwise the stored path comes back unchecked, so the caller must still expect a
// missing file.
std::string ZDFileReference::resolvedPathRelativeTo(const std::string& folder) const {
    if (!relative_.empty() && !folder.empty()) {
        std::string candidate = folder + "/" + relative_;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0) return candidate;
    }
    return path_;
}

fnd::Value ZDFileReference::propertyListRepresentation() const {
    fnd::Value v = fnd::dict({{"Path", path_}});
    if (!relative_.empty()) v.set("RelativePath", relative_);
    return v;
}

// The disk is not consulted here, so a link to a file that has gone away still loads.
ZDFileReference ZDFileReference::fromPropertyList(const fnd::Value& p) {
    return ZDFileReference(p["Path"].stringValue(), p["RelativePath"].stringValue());
}

// ---- jumps ---------------------------------------------------------------------------

std::shared_ptr<DocumentJump> DocumentJump::jumpWithModel(ZDModel* model) {
    auto j = std::make_shared<DocumentJump>();
    j->type_ = ModelJump;
    j->setModel(model);
    return j;
}

// Without a graphic this becomes a plain model jump. The ID is taken while the graphic is at hand,
// so the jump still has it once the weak reference expires.
std::shared_ptr<DocumentJump> DocumentJump::jumpWithSelectedGraphic(Graphic* graphic, ZDModel* model) {
    auto j = std::make_shared<DocumentJump>();
    j->type_ = graphic ? GraphicJump : ModelJump;
    j->setGraphic(graphic);
    j->setModel(model);
    if (graphic) j->graphicUID_ = graphic->getUID();
    return j;
}

std::shared_ptr<DocumentJump> DocumentJump::jumpWithViewPoint(draw::Point point, ZDModel* model) {
    auto j = std::make_shared<DocumentJump>();
    j->type_ = PointJump;
    j->center_ = point;
    j->setModel(model);
    return j;
}

std::shared_ptr<DocumentJump> DocumentJump::jumpWithZoomRect(const draw::Rect& rect, ZDModel* model) {
    auto j = std::make_shared<DocumentJump>();
    j->type_ = ZoomRectJump;
    j->zoom_ = rect;
    j->setModel(model);
    return j;
}

// Needs no target, which is why isValid() accepts this type and the next one unconditionally.
std::shared_ptr<DocumentJump> DocumentJump::previousModelJump() {
    auto j = std::make_shared<DocumentJump>();
    j->type_ = PreviousModelJump;
    return j;
}

std::shared_ptr<DocumentJump> DocumentJump::nextModelJump() {
    auto j = std::make_shared<DocumentJump>();
    j->type_ = NextModelJump;
    return j;
}

// The locked reference ends with the return, so the jump does not keep the result alive. Null
// means the target was never set or is gone.
ZDModel* DocumentJump::model() const { return model_.lock().get(); }
Graphic* DocumentJump::graphic() const { return graphic_.lock().get(); }

// weak_from_this() gives an empty reference for an object not owned by a shared_ptr, and such a
// model then reads as unset.
void DocumentJump::setModel(ZDModel* model) {
    model_ = model ? model->weak_from_this() : std::weak_ptr<ZDModel>();
}

void DocumentJump::setGraphic(Graphic* graphic) {
    graphic_ = graphic ? graphic->weak_from_this() : std::weak_ptr<Graphic>();
}

bool DocumentJump::isValid() const {
    switch (type_) {
    case PreviousModelJump:
    case NextModelJump: return true;
    case GraphicJump: return !model_.expired() && !graphic_.expired();
    case PointJump:
    case ZoomRectJump:
    case ModelJump: return !model_.expired();
    default: return false;
    }
}

// Second step of loading. An index of -1 or past the end leaves the model as it was, as a null
// graphic does for the graphic: with three models, index 2 picks the last and 3 changes nothing.
void DocumentJump::restore(const std::vector<ZDModel*>& models, Graphic* graphic) {
    if (modelIndex_ >= 0 && static_cast<std::size_t>(modelIndex_) < models.size())
        setModel(models[static_cast<std::size_t>(modelIndex_)]);
    if (graphic) setGraphic(graphic);
}

// A negative index and an ID of 0 mean "none" and are left out; fromPropertyList() uses -1 and 0
// as its defaults for the same keys, so the two must stay in step.
fnd::Value DocumentJump::propertyListRepresentation(long modelIndex, long graphicUniqueID) const {
    fnd::Value v = fnd::dict({{"JumpType", type_}});
    if (modelIndex >= 0) v.set("ModelIndex", modelIndex);
    if (type_ == GraphicJump && graphicUniqueID != 0) v.set("GraphicID", graphicUniqueID);
    if (type_ == PointJump) v.set("Point", pointPropertyList(center_));
    if (type_ == ZoomRectJump) v.set("Rect", rectPropertyList(zoom_));
    return v;
}

std::shared_ptr<DocumentJump> DocumentJump::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    auto j = std::make_shared<DocumentJump>();
    int t = p["JumpType"].intValue(ModelJump);
    // An unknown type falls back to a model jump. The range test relies on the jump types lying
    // between GraphicJump and ModelJump in value, so a new one must be placed within them.
    j->type_ = t >= GraphicJump && t <= ModelJump ? t : ModelJump;
    j->modelIndex_ = p["ModelIndex"].integerValue(-1);
    j->graphicUID_ = p["GraphicID"].integerValue(0);
    j->center_ = pointFromPropertyList(p["Point"]);
    j->zoom_ = rectFromPropertyList(p["Rect"]);
    return j;
}

// ---- layer actions --------------------------------------------------------------------------

namespace {
LayersActionLink::PerformFunction performFunction = nullptr;
LayersActionLink::LayerResolver layerResolver = nullptr;
}

void LayersActionLink::setLayerResolver(LayerResolver f) { layerResolver = f; }

// Rebinds every entry. With no resolver or no model the layers are cleared, so no pointer from an
// earlier binding stays behind.
void LayersActionLink::bindLayersInModel(ZDModel* model) {
    for (auto& e : entries_) e.layer = layerResolver && model ? layerResolver(model, e.layerName) : nullptr;
}

// None and unknown actions leave the visibility as it is.
bool LayersActionLink::visibilityAfterAction(int type, bool visible) {
    switch (type) {
    case Show: return true;
    case Hide: return false;
    case Toggle: return !visible;
    default: return visible;
    }
}

// Does nothing until a function is installed. That function receives the whole link and has to go
// through the entries itself.
void LayersActionLink::performActionWithUndoManager(fnd::UndoManager* undoManager) const {
    if (performFunction) performFunction(*this, undoManager);
}

void LayersActionLink::setPerformFunction(PerformFunction f) { performFunction = f; }

// Layers are stored by name alone, so the entries must be bound again after loading.
fnd::Value LayersActionLink::propertyListRepresentation() const {
    fnd::Array a;
    for (const auto& e : entries_) a.push_back(fnd::dict({{"Layer", e.layerName}, {"Action", e.type}}));
    return fnd::dict({{"Entries", fnd::Value(std::move(a))}});
}

std::shared_ptr<LayersActionLink> LayersActionLink::fromPropertyList(const fnd::Value& p) {
    auto l = std::make_shared<LayersActionLink>();
    for (const auto& e : p["Entries"].arrayValue()) {
        int t = e["Action"].intValue(None);
        // An unknown action becomes None instead of dropping the entry, which keeps the number and
        // order of entries.
        l->entries_.push_back({e["Layer"].stringValue(), t >= None && t <= Toggle ? t : None, nullptr});
    }
    return l;
}

// ---- links -----------------------------------------------------------------------------------

std::shared_ptr<Link> Link::linkWithURLString(std::string url) {
    auto l = std::make_shared<Link>();
    l->type_ = URLLink;
    l->url_ = std::move(url);
    return l;
}
std::shared_ptr<Link> Link::linkWithScript(std::string s) {
    auto l = std::make_shared<Link>();
    l->type_ = ScriptLink;
    l->script_ = std::move(s);
    return l;
}
std::shared_ptr<Link> Link::linkWithScriptSource(std::string s) {
    auto l = std::make_shared<Link>();
    l->type_ = ScriptSourceLink;
    l->scriptSource_ = std::move(s);
    return l;
}
std::shared_ptr<Link> Link::linkWithDocumentJump(std::shared_ptr<DocumentJump> jump) {
    auto l = std::make_shared<Link>();
    l->type_ = JumpLink;
    l->jump_ = std::move(jump);
    return l;
}
std::shared_ptr<Link> Link::linkWithFileReference(ZDFileReference file) {
    auto l = std::make_shared<Link>();
    l->type_ = FileLink;
    l->file_ = std::move(file);
    return l;
}
std::shared_ptr<Link> Link::linkWithLayersActionLink(std::shared_ptr<LayersActionLink> layers) {
    auto l = std::make_shared<Link>();
    l->type_ = LayersLink;
    l->layers_ = std::move(layers);
    return l;
}
std::shared_ptr<Link> Link::linkWithJavascriptPlugin(std::string plugin, std::string action) {
    auto l = std::make_shared<Link>();
    l->type_ = PluginLink;
    l->plugin_ = std::move(plugin);
    l->pluginAction_ = std::move(action);
    return l;
}

std::string Link::displayString() const {
    switch (type_) {
    case URLLink: return url_;
    case FileLink: return file_.displayString();
    case ScriptLink: return script_;
    case ScriptSourceLink: return scriptSource_;
    case PluginLink: return plugin_ + ": " + pluginAction_;
    case JumpLink: return "Jump";
    case LayersLink: return "Layers";
    default: return {};
    }
}

fnd::Value Link::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = fnd::dict({{"LinkType", type_}});
    switch (type_) {
    case URLLink: v.set("URL", url_); break;
    case ScriptLink: v.set("Script", script_); break;
    case ScriptSourceLink: v.set("ScriptSource", scriptSource_); break;
    case JumpLink:
        if (jump_) {
            // The index is looked up afresh while the model is alive, since its place may have
            // changed since loading. Without a live model or a context, the stored index is
            // written back.
            long index = jump_->model() && context ? context->indexOfModel(jump_->model()) : jump_->modelIndex();
            long uid = jump_->graphic() ? jump_->graphic()->uniqueID() : jump_->graphicUniqueID();
            v.set("Jump", jump_->propertyListRepresentation(index, uid));
        }
        break;
    case FileLink: {
        // Works on a copy, so saving leaves the link's own reference unchanged.
        ZDFileReference f = file_;
        if (context && !context->documentFolder().empty() && f.relativePath().empty()) {
            const std::string& folder = context->documentFolder();
            // The added slash keeps folder "/docs" from matching "/docs2/a.png". For
            // "/docs/img/a.png" the cut is at 5 + 1 = 6, leaving "img/a.png". Files outside the
            // folder keep just their absolute path.
            if (f.path().rfind(folder + "/", 0) == 0) f = ZDFileReference(f.path(), f.path().substr(folder.size() + 1));
        }
        v.set("File", f.propertyListRepresentation());
        break;
    }
    case LayersLink:
        if (layers_) v.set("Layers", layers_->propertyListRepresentation());
        break;
    case PluginLink:
        v.set("Plugin", plugin_);
        v.set("Action", pluginAction_);
        break;
    default: break;
    }
    return v;
}

// Answers null for anything but a dictionary and for a missing or unknown type, so callers must
// check the result.
std::shared_ptr<Link> Link::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    int t = p["LinkType"].intValue(-1);
    switch (t) {
    case URLLink: return linkWithURLString(p["URL"].stringValue());
    case ScriptLink: return linkWithScript(p["Script"].stringValue());
    case ScriptSourceLink: return linkWithScriptSource(p["ScriptSource"].stringValue());
    case JumpLink: {
        auto j = DocumentJump::fromPropertyList(p["Jump"]);
        // A jump that cannot be read yields no link at all, whereas a file link is made from
        // whatever its entry holds.
        return j ? linkWithDocumentJump(j) : nullptr;
    }
    case FileLink: return linkWithFileReference(ZDFileReference::fromPropertyList(p["File"]));
    case LayersLink: return linkWithLayersActionLink(LayersActionLink::fromPropertyList(p["Layers"]));
    case PluginLink: return linkWithJavascriptPlugin(p["Plugin"].stringValue(), p["Action"].stringValue());
    default: return nullptr;
    }
}

// Compares the written forms, so a new field counts toward equality only once
// propertyListRepresentation() writes it. File links with the same path but different stored
// relative paths are unequal, because no context is given to derive them.
bool Link::isEqualToLink(const Link& o) const {
    return propertyListRepresentation(nullptr) == o.propertyListRepresentation(nullptr);
}
