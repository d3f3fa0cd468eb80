#pragma once
// Names of the model's notifications, their user-information keys, and the
// other string constants the model shares with the rest of the program
// (pasteboard types, style element names, property-list keys of the
// envelopes around graphics, canvases and layers).
//
// Notifications go through fnd::NotificationCenter; their object is the
// identity (pointer) of the posting model object, as documented per name.


// ---- notifications ----------------------------------------------------------

// Object: the portfolio. User info: "GraphDocument: Previous Models" and
// "GraphDocument: Previous Master Models" (arrays of canvas identities as
// integers) when the set of canvases changed.
inline constexpr const char* DocumentDidChangeNotification = "DocumentDidChangeNotification";
inline constexpr const char* PreviousModelsKey = "GraphDocument: Previous Models";
inline constexpr const char* PreviousMasterModelsKey = "GraphDocument: Previous Master Models";

// Object: the portfolio. One per changed canvas per run-loop turn (or per
// accumulation bracket; at once outside a turn). User info: "model" (the
// canvas's identity), "graphic" or "graphics" (identities), "changeCode"
// (the OR of the change codes), "changedKeys" (array of the property keys set
// through the property layer; empty for other changes) and "affectedModels"
// (identities of the other canvases showing the change: those with a shared
// layer of it). GraphicsDidChangeNotificationAffectsModel (ZDPortfolio.h) tests
// whether a notice concerns a canvas.
inline constexpr const char* GraphicsDidChangeNotification = "GraphicsDidChangeNotification";
// Object: a group, whose list of members was just replaced (grouping,
// ungrouping, a member taken out, undo of either). No user info.
inline constexpr const char* GroupDidSetGraphicsNotification = "GroupDidSetGraphicsNotification";
// Object: a canvas.
inline constexpr const char* ModelDidChangeNotification = "ModelDidChangeNotification";
// Object: a canvas whose size, paper or orientation changed (printInfoChanged).
inline constexpr const char* ModelPrintInfoDidChangeNotification = "ModelPrintInfoDidChangeNotification";
// Object: a canvas or the portfolio; layers or canvases were added, removed or reordered.
inline constexpr const char* StructuralChangeNotification = "StructuralChangeNotification";
// Object: a canvas. User info "graphic" (one) or "graphics" (several).
inline constexpr const char* ModelRemovedGraphicsNotification = "ModelRemovedGraphicsNotification";
// Object: a canvas (the layer's own, and each canvas showing it as a shared
// layer). User info: ZDNotificationUserInfoDictionaryLayerKey (the layer's
// identity) and ZDNotificationUserInfoDictionaryLayerVisibilityKey (true when
// what the layer shows changed: it was shown or hidden, or its graphics moved
// between the ordinary and the artboard planes; false for its name, lock or
// printing).
inline constexpr const char* LayerDidChangeInModelNotification = "LayerDidChangeInModelNotification";
inline constexpr const char* ZDNotificationUserInfoDictionaryLayerKey = "layer";
inline constexpr const char* ZDNotificationUserInfoDictionaryLayerVisibilityKey = "visibility";
inline constexpr const char* ModelDidAddLayerCloneNotification = "ModelDidAddLayerCloneNotification";
// Object: a canvas. User info "graphic" or "graphics", "changeCode" and
// "drawingBounds" (array of rectangle strings, canvas points: the old and the
// new drawing bounds and frames of one graphic, or their union for several;
// no handle margin: the views add theirs, in view pixels).
inline constexpr const char* GraphicsInvalidationNotification = "GraphicsInvalidationNotification";
// Object: the selection.
inline constexpr const char* GraphicSelectionWillChangeNotification = "ZDGraphicSelectionWillChange";
inline constexpr const char* GraphicSelectionDidChangeNotification = "ZDGraphicSelectionDidChange";
// Object: a graphic whose changes were gathered and applied together.
inline constexpr const char* AccumulatedGraphicChangeNotification = "AccumulatedGraphicChangeNotification";
// Object: the text area's graphic.
inline constexpr const char* TextAreaTextDidChangeNotification = "TextAreaTextDidChangeNotification";
// Object: the tool whose prototype graphic changed.
inline constexpr const char* ToolGraphicDidChangeNotification = "ToolGraphicDidChangeNotification";

// User-information keys of the graphics notifications.
inline constexpr const char* GraphicKey = "graphic";
inline constexpr const char* GraphicsKey = "graphics";
inline constexpr const char* DrawingBoundsKey = "drawingBounds";
inline constexpr const char* ModelKey = "model";
inline constexpr const char* ChangeCodeKey = "changeCode";
inline constexpr const char* ChangedKeysKey = "changedKeys";
inline constexpr const char* AffectedModelsKey = "affectedModels";

// ---- pasteboard types -------------------------------------------------------

inline constexpr const char* GraphicsPasteboardType = "com.zorvworks.zorvdravel.graphics";
inline constexpr const char* PreUTIGraphicType = "ZorvDravel Graphics Pasteboard Type";
inline constexpr const char* ModelPasteboardType = "com.zorvworks.zorvdravel.canvases";
inline constexpr const char* LayerPasteboardType = "com.zorvworks.zorvdravel.layers";
inline constexpr const char* GraphicStyleType = "com.zorvworks.zorvdravel.style";
// The entry of a style property list that a table's style carries (its
// rows and columns): a style with it is meant for a whole table.
inline constexpr const char* TableStyleKey = "TableStyle";

// ---- style element names (keys of style dictionaries) -------------------------

inline constexpr const char* FillElementName = "Fill";
inline constexpr const char* StrokeElementName = "Stroke";
inline constexpr const char* ShadowElementName = "Shadow";
inline constexpr const char* FontElementName = "Font";
inline constexpr const char* TextPositionElementName = "TextPosition";

// ---- keys of the property-list envelopes --------------------------------------

inline constexpr const char* LayerIndexKey = "LayerIndex";
inline constexpr const char* LayersKey = "Layers";
inline constexpr const char* CombinedLayersKey = "CombinedLayers";
inline constexpr const char* ImageListKey = "ImageList";
inline constexpr const char* ImageReferenceIDKey = "ImageID";
inline constexpr const char* SheetTitleKey = "SheetTitle";

// ---- default font info keys ---------------------------------------------------

inline constexpr const char* DravelFontNameKey = "DravelFontName";
inline constexpr const char* DravelFontSizeKey = "DravelFontSize";
inline constexpr const char* DravelFontColorKey = "DravelFontColor";

// ---- change codes of Graphic::didChange ---------------------------------------

inline constexpr int GraphicChangeGeometry = 1;
inline constexpr int GraphicChangeStyle = 2;
inline constexpr int GraphicChangeText = 4;
inline constexpr int GraphicChangeContent = 8;  // notes, user data, name, link, flags
inline constexpr int GraphicChangeConnections = 16;
