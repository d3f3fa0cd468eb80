#pragma once
// The tools of the palette at their least: the selection tool (the canvas
// view tracks its press), the tools that create graphics from a prototype
// (shape, text, line), the pen and the point editor.

#include <memory>
#include <optional>
#include <vector>

#include "DravelShapes/ZDStyleKinds.h"
#include "draw/AttributedString.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"
#include "gadgets.subproj/ZDBezierPointsTool.h"
#include "gadgets.subproj/ZDTool.h"

namespace draw {
class Image;
}

class Graphic;
class ImageReference;
class LineGraphic;
class ZDLayer;
class PropertyListImportContext;
class TextArea;

struct ZDKnob;

class ZDSelectionTool : public ZDTool {
public:
    ZDSelectionTool() : ZDTool("Selection") {}
    bool isSelectionTool() const override { return true; }
    bool alwaysSticky() const override { return true; }
    std::string toolTip() const override;
    // Runs the canvas view's selection gesture.
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    bool mouseIsDown() const { return mouseIsDown_; }
    // The cursor follows the pointer and the modifier keys.
    bool acceptsMouseMovedEvents() const override { return true; }
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    void flagsChanged(const kit::Event& e, GraphicView& view) override;
    // The arrow during a gesture; with Alt over a graphic the crosshair (and
    // the distances from the selection to it shown as the active guide); a
    // handle's resize or (with Ctrl) rotate cursor; a guide's cursor; the
    // I-beam over the open text editor; else the arrow.
    kit::Cursor cursorForGraphicView(GraphicView& view) const override;
    // The selected graphics' handles are drawn again.
    void becomeActiveToolInView(GraphicView& view) override;

    // ---- handle cursors, shared with the tools that resize like this one
    // The resize handle number (1 top-left, anticlockwise to 8 top) that
    // points the same way on screen once the graphic is turned by rotation
    // degrees; -2 for a handle with no direction.
    static int adjustedKnob(const ZDKnob& knob, double rotation);
    // The picture of a handle number: rotate pictures with command over a
    // graphic that can rotate, else the resize pictures.
    static std::string imageNameForKnob(int knob, const Graphic* graphic, bool command);
    // The handle's cursor over the graphic; the arrow for no handle or for a
    // shape's handle with no direction; none (logged) when the picture is missing.
    static std::optional<kit::Cursor> cursorForKnob(const ZDKnob* knob, const Graphic* graphic, bool command);
    // A cursor of the application picture with its hot spot at the centre;
    // none without such a picture.
    static std::optional<kit::Cursor> newCursorForKnobWithImageName(const std::string& name);

private:
    bool mouseIsDown_ = false;
};

// Creates a copy of its prototype sized by dragging on the canvas; the new
// graphic is selected and its creation is one "Create" undo step.
class ZDGraphicTool : public ZDTool {
public:
    ZDGraphicTool(std::string label, std::shared_ptr<Graphic> prototype);
    bool isInspectable() const override { return true; }
    ~ZDGraphicTool() override;
    // While the tool is inspecting: the prototype it creates from, marked as
    // the tool's, so the inspectors' edits of it reach graphicChanged.
    std::vector<std::shared_ptr<Graphic>> inspectableGraphics() const override;
    // The selected prototype marked as the tool's, whether or not the tool
    // is inspecting (the Tool popover's inspector edits it).
    std::shared_ptr<Graphic> inspectablePrototype() const;
    // The selected prototype was edited: its picture is made again, the list
    // stored and ToolPreferencesDidChangeNotification posted (the tool as
    // object). Subclasses adjust the graphic first.
    virtual void graphicChanged(Graphic& graphic);
    // The prototype the tool creates from: the entry at
    // selectedPrototypeIndex() (the current style, entry 0, unless the
    // stored selection names a favourite).
    const std::shared_ptr<Graphic>& prototype() const {
        loadFavorites();
        return selectedPrototypeIndex_ > 0 && selectedPrototypeIndex_ <= favorites_.size()
                   ? favorites_[selectedPrototypeIndex_ - 1]
                   : prototype_;
    }
    std::size_t selectedPrototypeIndex() const {
        loadFavorites();
        return selectedPrototypeIndex_;
    }
    void setPrototype(std::shared_ptr<Graphic> p);
    // The current prototype drawn as a 20-point picture (the toolbar's Tool
    // item shows it); made once and kept until the prototype or a tool
    // graphic changes. None without a prototype.
    std::shared_ptr<const draw::Image> prototypeToolbarImage() const;

    // ---- favourites: entry 0 is the current style, the rest the user's
    // favourite styles, kept in the user default "Dravel Tool <label>
    // Prototypes" as graphic property lists holding only what differs from
    // the tool's default prototype; the images of their image fills are
    // files in the favourites folder (ZDFavoriteStyles.h), named by the
    // number the lists refer to them by. The selected entry's index is kept
    // under "Dravel Tool <label> Selection".
    std::vector<std::shared_ptr<Graphic>> prototypes() const;
    const std::vector<std::shared_ptr<Graphic>>& favorites() const;
    // Adds a copy of the graphic as the prototype at index (1 or more: a
    // favourite; the end when past it) and stores the list.
    void addPrototypeFromGraphic(const Graphic& graphic, std::size_t index);
    void removePrototypeAtIndex(std::size_t index);
    // Moves one entry: a destination past the source counts as before the
    // move (a drop between rows); at or past the end appends. Entry 0 (the
    // current style) can be moved like any other.
    void movePrototypeFromIndex(std::size_t from, std::size_t to);
    // Replaces prototype index (0: the current style) with a copy of the graphic.
    void replacePrototypeAtIndex(std::size_t index, const Graphic& graphic);
    // Makes a copy of the graphic the current style and stores the list;
    // the current prototype itself changes nothing.
    void setCurrentPrototype(const Graphic& graphic);
    // The shipped presets of the canvas of that title in resources'
    // ToolPresets.dravel, from its backmost graphic (the current style) on;
    // none (logged) when no canvas has the title.
    std::vector<std::shared_ptr<Graphic>> presetsInCanvasNamed(const std::string& title) const;
    // A canvas graphic as a prototype: an unlocked copy on no canvas, made
    // by the tool's loader as a stored prototype is.
    virtual std::shared_ptr<Graphic> loadPrototypeFromGraphic(const Graphic& graphic) const;
    // A stored entry, completed to a whole property list, as a prototype:
    // unlocked, with what the tool's prototypes always have.
    virtual std::shared_ptr<Graphic> loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                                    PropertyListImportContext& context) const;
    // The text shown for a prototype in the Tool popover.
    virtual std::string descriptionForPrototype(const Graphic& prototype) const;
    // Whether the tool could make the graphic: of its prototype's class.
    bool graphicAppliesToTool(const Graphic& graphic) const override;
    // Whether two graphics count as one style for the tool.
    virtual bool graphicPrototypeIsEquivalentToPrototype(const Graphic& graphic, const Graphic& prototype) const;
    // Whether prototypes draw as artboards (the artboard tool's).
    virtual bool drawsPrototypesAsArtboards() const { return false; }
    // Whether one of the graphics has the graphic's style (compared by
    // styleMaskForRepresentation()).
    bool styleOfGraphicIsRepresentedByGraphics(const Graphic& graphic,
                                               const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // The style kinds that tell a graphic's style from a favourite's.
    virtual long styleMaskForRepresentation() const { return ZDStyleKind::All; }
    // The graphics whose style no favourite (nor an earlier one of them) has.
    std::vector<std::shared_ptr<Graphic>> uniqueGraphicsUnrepresentedByFavorites(
        const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // The user-defaults keys of the list and of the selected index.
    std::string prototypesDefaultsKey() const { return "Dravel Tool " + label() + " Prototypes"; }
    std::string selectionDefaultsKey() const { return "Dravel Tool " + label() + " Selection"; }
    // A fresh default graphic, the base the stored entries differ from;
    // none for a tool whose entries are stored whole.
    virtual std::shared_ptr<Graphic> defaultPrototype() const;
    // The stored entry of a prototype: its property list without the keys
    // whose values equal the default prototype's.
    fnd::Value reducedPropertyList(const Graphic& prototype) const;
    // The image references behind the favourites folder's files.
    const std::vector<std::shared_ptr<ImageReference>>& prototypeImageReferences() const {
        loadFavorites();
        return prototypeImageReferences_;
    }
    // Forgets the favourites read so far (the next use reads them again).
    void resetDefaults() override {
        loaded_ = false;
        favorites_.clear();
        selectedPrototypeIndex_ = 0;
    }
    // Reads the whole prototype list again from what is stored (also when an
    // inspector workspace has been loaded).
    void loadTool();
    // The attributes of the first character of the current prototype's text
    // (its tokens unresolved); none when the prototype is no solid graphic
    // or its text is empty. Text editing of an empty text starts with them.
    std::optional<draw::TextAttributes> typingAttributes() const;
    // The same for any prototype graphic: a run without a font or colour of
    // its own takes the graphic's.
    static std::optional<draw::TextAttributes> typingAttributesOf(const Graphic* prototype);
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::crosshair(); }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    // The new graphic; none when the gesture made nothing.
    std::shared_ptr<Graphic> lastCreatedGraphic() const { return last_.lock(); }
    // Whether the last press's creation drag was cancelled (Escape).
    bool lastCreationCancelled() const { return lastCancelled_; }

protected:
    // The layer a new graphic goes on (the artboard tool's own).
    virtual ZDLayer* layerToAddGraphics(GraphicView& view);
    // Lets the copy placed on the layer create itself from the press (its
    // own drag); true keeps it. The pen runs its own loop instead.
    virtual bool createGraphic(Graphic& graphic, const kit::Event& e, GraphicView& view);
    // After insertion (the text tool opens the text).
    virtual void editCreatedGraphic(Graphic&, GraphicView&) {}
    // Whether a created solid graphic keeps the prototype's text.
    virtual bool keepsText() const { return false; }

private:
    class PrototypeOwner;
    void loadFavorites() const;
    // Writes the favourites' new images and deletes the unused ones, then
    // the list; a folder that cannot be made keeps the stored list as it was.
    void storeFavorites() const;
    bool writePrototypeImages() const;
    fnd::Value reducedPropertyList(const Graphic& prototype, const fnd::Value& defaults) const;
    std::shared_ptr<Graphic> graphicFromStoredEntry(const fnd::Value& entry, const fnd::Value& base,
                                                    PropertyListImportContext& context) const;
    // Puts the list back from one vector (entry 0 the current style),
    // keeping the selected graphic selected.
    void assignPrototypes(std::vector<std::shared_ptr<Graphic>> list, const Graphic* selected);
    void storeSelection() const;
    mutable std::shared_ptr<Graphic> prototype_;
    std::shared_ptr<const Graphic> default_;  // as the tool was made
    mutable std::vector<std::shared_ptr<ImageReference>> prototypeImageReferences_;
    mutable std::size_t selectedPrototypeIndex_ = 0;
    mutable std::shared_ptr<const draw::Image> prototypeToolbarImage_;
    fnd::ObserverToken toolGraphicObserver_;
    fnd::ObserverToken toolConfigurationObserver_;
    std::weak_ptr<Graphic> last_;
    bool lastCancelled_ = false;
    mutable std::vector<std::shared_ptr<Graphic>> favorites_;
    mutable bool loaded_ = false;
    // The owner of the graphics handed to the inspectors: it posts
    // ToolGraphicDidChangeNotification (the graphic as object) on their changes.
    std::unique_ptr<PrototypeOwner> prototypeOwner_;
    mutable std::vector<std::weak_ptr<Graphic>> marked_;
    mutable bool storing_ = false;  // the store's own changes to the prototypes are no edits
};

// Shapes from its prototypes; its default style is a rectangle 32 points square.
class ZDShapeTool : public ZDGraphicTool {
public:
    ZDShapeTool();
    std::string toolTip() const override;
    // A shape of the prototype's class that shows something: an image, a fill or a stroke.
    bool graphicAppliesToTool(const Graphic& graphic) const override;
    // Every stored shape prototype is 32 by 32 points at the origin with no text.
    std::shared_ptr<Graphic> loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                            PropertyListImportContext& context) const override;
    // "Rectangle, Fill, 1 pt Line": the shape's name and its styles; a
    // shape with no style to tell of is named by its image fill ("…, Image").
    std::string descriptionForPrototype(const Graphic& prototype) const override;

protected:
    ZDShapeTool(std::string label, std::shared_ptr<Graphic> prototype);
};

// A click on a graphic with text edits that text; elsewhere a text shape is
// made (a click gives it its default size) and its text opened.
class ZDTextTool : public ZDGraphicTool {
public:
    ZDTextTool();
    std::string toolTip() const override;
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::IBeam(); }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    bool acceptsMouseMovedEvents() const override { return true; }
    // Follows what a click at the pointer would edit, and outlines it.
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    Graphic* hoverGraphic() const { return hover_.lock().get(); }
    // Whether a click on the graphic followed would add text, not edit it.
    bool hoverWouldCreateText() const { return hoverWouldCreate_ && hover_.lock(); }
    // The font of the prototype's text and its size: "Helvetica 12.0pt".
    std::string descriptionForPrototype(const Graphic& prototype) const override;
    // Only shapes of exactly the shape class whose text is not empty.
    bool graphicAppliesToTool(const Graphic& graphic) const override;
    // One text style: the graphics compared by their fonts and text styles only.
    bool graphicPrototypeIsEquivalentToPrototype(const Graphic& graphic, const Graphic& prototype) const override;
    void resignActiveToolInView(GraphicView& view) override;
    void mouseExited(const kit::Event&, GraphicView& view) override { resignActiveToolInView(view); }
    // The new text gets its graphic selected while the press goes on.
    bool allowsGraphicSelectionChanges() const override { return true; }
    // Text prototypes size themselves by their text and place it by the
    // default scale and offset: an edit that changes either is put back
    // before the prototype is stored, and loaded prototypes get both.
    void graphicChanged(Graphic& graphic) override;
    std::shared_ptr<Graphic> loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                            PropertyListImportContext& context) const override;

protected:
    void editCreatedGraphic(Graphic& graphic, GraphicView& view) override;

private:
    // What a click at a point would edit: the graphic whose text it edits
    // (a shape anywhere on it, a line's label, a closed group's member) or
    // adds (a shape with no text yet, a new label where it meets a line),
    // and that text area (none for a new label). No graphic: the click makes a new text shape.
    struct TextClickTarget {
        std::shared_ptr<Graphic> graphic;
        std::shared_ptr<Graphic> selected;  // what the click selects (a member's group)
        TextArea* text = nullptr;
        bool wouldCreate = false;
    };
    TextClickTarget textClickTargetAt(draw::Point p, GraphicView& view) const;
    void swallowHeldHotKey(GraphicView& view);
    // Sets hover_ to what a click at the pointer would edit.
    void followTextAt(const kit::Event& e, GraphicView& view);
    std::weak_ptr<Graphic> hover_;
    bool hoverWouldCreate_ = false;  // a click there would add text, not edit it
};

// Lines by dragging or click by click, connected at their ends.
class ZDLineTool : public ZDGraphicTool {
public:
    ZDLineTool();
    explicit ZDLineTool(std::string label);
    std::string toolTip() const override;
    // Lines and connected shapes, whichever the current prototype is.
    bool graphicAppliesToTool(const Graphic& graphic) const override;
    bool acceptsMouseMovedEvents() const override { return true; }
    // Shows the graphic a line started here would connect to, and the
    // magnet it would take (the view's line target and its target info).
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    void flagsChanged(const kit::Event& e, GraphicView& view) override;
    void mouseExited(const kit::Event&, GraphicView& view) override { resignActiveToolInView(view); }
    void resignActiveToolInView(GraphicView& view) override;
    // Reads whether a change of the highlighted target is felt (the haptic
    // feedback preferences for guides).
    void becomeActiveToolInView(GraphicView& view) override;
    Graphic* hoverTarget() const { return hover_; }
    bool hapticFeedback() const { return hapticFeedback_; }
    void setHapticFeedback(bool on) { hapticFeedback_ = on; }

private:
    Graphic* hover_ = nullptr;  // compared only, never followed
    bool hapticFeedback_ = false;
};
