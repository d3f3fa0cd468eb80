// The pieces the scripting bridge is assembled from: the member tables of
// each script class, kept in one file per kind of object, and the helpers
// they share. Only the bridge's own files include this.
#pragma once

#include "AppleScript/ZDScriptBridge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "AppleScript/ZDScriptDictionary.h"
#include "DravelShapes/Connection.h"
#include "foundation/JSONText.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/PatternColors.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDExportEnumerations.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDPropertyValueSupport.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Workspace.h"

namespace scriptbridge {

using kit::JSValue;
using zjs::Invocation;

// These std::function hooks and the services object are shared by all the member tables. An empty
// std::function throws std::bad_function_call when it is called, so a hook has to be set, or
// tested, before a member uses it.
extern ZDScriptBridge::WindowsProvider gWindows;
extern ZDScriptBridge::ExportHandler gExport;
extern std::function<void()> gCloseAll;
// The list is returned by value with shared pointers, so a caller that walks it keeps the
// documents alive even if one is closed on the way.
extern std::function<std::vector<std::shared_ptr<ZDPortfolio>>()> gDocuments;
extern ZDScriptBridge::DocumentServices gDocumentServices;

// The bridge of the running member (members run on the main thread, one at a time).
extern ZDScriptBridge* gBridge;
// Makes a bridge current for one block of code and puts the former one back at the end, also when
// the block is left by an exception. Scopes may nest: with A current, a scope for B sets gBridge
// to B, and its destructor sets it to A again. It has to be a named local variable, because a
// temporary would restore the old pointer at the end of its own statement. The pointer is
// borrowed, so the bridge must outlive the scope.
struct BridgeScope {
    ZDScriptBridge* previous;
    explicit BridgeScope(ZDScriptBridge* b) : previous(gBridge) { gBridge = b; }
    ~BridgeScope() { gBridge = previous; }
};


// The pair of closures behind one script property. A property is made read-only by filling in get
// alone, as the table slice does for its row, column and graphics; set is then an empty function
// and has to be tested before a call.
struct Accessors {
    zjs::Body get, set;
    std::string refusal{};  // a read-only property's own message when a script sets it
};
using KeyTable = std::map<std::string, Accessors>;
using CommandTable = std::map<std::string, zjs::Body>;


// Names a place in a table, not the graphics that are there: after the table is rebuilt, the same
// slice covers whatever now stands at its indexes. Indexes count from 0 and -1 means unset, so row
// 2 with column -1 is the whole third row, and row 2 with column 0 is its first cell. The pointer
// is weak so that a slice kept by a script does not keep a deleted table alive.
struct TableSlice {
    std::weak_ptr<TableGroup> table;
    int row = -1, column = -1;
};

// Holds the key and no value, so a read looks the entry up in the graphic's present user data and
// a write goes straight back to it. The key need not exist yet: reading it then gives null and
// setting it creates the entry.
struct UserDataItemRef {
    std::weak_ptr<Graphic> graphic;
    std::string key;
};
fnd::Value importSettings(Invocation& inv, ZDModel* canvas, bool toDocument, const JSValue& options);
std::shared_ptr<ZDPortfolio> readForImport(Invocation& inv, ZDModel* canvas);
// The undoFor functions can fail the invocation, so callers test inv.failed() after the call and
// before they change the model. The result may be null, which means that code registering its own
// undo step has to test it first.
fnd::UndoManager* undoFor(Invocation& inv, ZDPortfolio* portfolio, fnd::UndoManager* fallback);
fnd::UndoManager* undoFor(Invocation& inv, Graphic& g);
fnd::UndoManager* undoFor(Invocation& inv, ZDModel& m);
JSValue listOf(const std::vector<JSValue>& v);
JSValue graphicValue(const std::shared_ptr<Graphic>& g);
JSValue graphicValue(Graphic* g);
JSValue canvasValue(ZDModel* m);
JSValue fromModel(const fnd::Value& v, const std::string& type);
fnd::Value toModel(const JSValue& v, const std::string& type);
JSValue tableValue(const fnd::Value& v);
fnd::Value tableModelValue(const JSValue& v);
std::vector<std::shared_ptr<Graphic>> graphicsFrom(Invocation& inv, const JSValue& list);
JSValue attachedLines(Graphic& g, bool incoming);
long replaceText(Graphic& g, const std::string& search, const std::string& replacement, fnd::UndoManager* um);
// This and the checks below return false when the value is refused, having failed the invocation
// with the message; the caller then returns at once without touching the model. The default error
// is for a value of the wrong kind, so callers pass another code for a bad argument, as the slice
// width does.
bool require(Invocation& inv, bool ok, const char* message, long error = zjs::WrongKindError);
bool checkPositive(Invocation& inv, double v, const char* message, long error = zjs::WrongKindError);
bool checkPositive(Invocation& inv, draw::Point size, const char* message);
bool checkNotNegative(Invocation& inv, double v, const char* message);
bool checkNotNegative(Invocation& inv, draw::Point size, const char* message);
bool insertionIndex(Invocation& inv, const JSValue& v, std::size_t count, std::size_t& at);
Accessors modelAccessors(const std::string& key, const std::string& type);
zjs::Body scoped(ZDScriptBridge* bridge, zjs::Body body);
KeyTable graphicKeys();
CommandTable graphicCommands();
KeyTable shapeKeys();
bool changeFill(Invocation& inv, Graphic& g, const std::function<std::shared_ptr<const FillStyleElement>(const FillStyleElement&)>& change);
Accessors paddingPair(const char* first, const char* second);
std::string hexText(const fnd::Bytes& bytes);
std::optional<fnd::Bytes> bytesFromHexText(const std::string& text);
std::optional<fnd::Bytes> fileBytes(const std::string& path);
void changeImageFill(Invocation& inv, SolidGraphic& g, const std::function<std::shared_ptr<const ImageFill>(const ImageFill&)>& change);
const std::vector<zjs::Enumerator>& enumerators(const char* name);
// Gives null when the enumeration has no term for the value. Callers that must show some term need
// their own fallback, as strokeEnumeration has with the term for 0.
JSValue termFor(const char* enumeration, long value);
void addSolidKeys(KeyTable& t);
KeyTable gridKeys();
KeyTable layerKeys();
KeyTable groupKeys();
KeyTable tableKeys();
KeyTable lineKeys();
void applyProperties(Invocation& inv, const std::shared_ptr<Graphic>& g, const JSValue& properties, const std::vector<std::string>& skip);
bool checkProperties(Invocation& inv, const std::string& className, const JSValue& properties, const std::vector<std::string>& extra, std::vector<std::string>* dropped = nullptr);
std::shared_ptr<LineGraphic> connect(Invocation& inv, Graphic& from, const std::shared_ptr<Graphic>& to, const JSValue& properties);
std::vector<Graphic*> labelsOf(LineGraphic& l);
bool attachLabel(Invocation& inv, LineGraphic& l, const std::shared_ptr<Graphic>& label);
void addLineKeys(KeyTable& t);
CommandTable lineCommands();
CommandTable shapeCommands();
void addLabelKeys(KeyTable& t);
KeyTable canvasKeys();
CommandTable canvasCommands();
void addCanvasLayerCommands(CommandTable& t);
void addGridSettingKeys(KeyTable& t);
JSValue setCanvasGrid(Invocation& inv);
void addCanvasSettingKeys(KeyTable& t);
KeyTable layoutSettingKeys();
JSValue sliceValue(const std::shared_ptr<TableGroup>& table, int row, int column);
JSValue userDataItemValue(const std::shared_ptr<Graphic>& g, const std::string& name);
std::vector<Graphic*> sliceCells(const TableSlice& s, const TableGroup& t);
KeyTable tableSliceKeys();
// Takes the new contents from inv.value and reports refusals through inv. As it returns nothing, a
// caller that goes on to do more has to look at inv.failed().
void setTableSlices(Invocation& inv, TableGroup& table, int axis);
KeyTable userDataItemKeys();
Accessors strokeEnumeration(const char* enumeration, std::function<long(const StrokeStyleElement&)> read, std::function<std::shared_ptr<const StrokeStyleElement>(const StrokeStyleElement&, long)> write);
void addGraphicExtras(KeyTable& t, CommandTable& c);
std::vector<std::shared_ptr<Graphic>> membersOfClass(const Group& group, const std::string& className);
void addGroupExtras(KeyTable& t, CommandTable& c);
KeyTable subgraphKeys();
void addTableExtras(KeyTable& t, CommandTable& c);
bool leftOutOfRecord(const std::string& hook, const Graphic& g, const std::string& className);
std::string recordNumber(double v);
std::string recordText(const std::string& s);
// The type decides the form of the text: the same string is written bare for an enumeration and in
// quotes otherwise, and an array becomes a colour, a point or a plain list.
std::string recordValue(const JSValue& v, const zjs::TypeInfo& type);
JSValue documentOf(const ZDPortfolio* portfolio);
KeyTable portfolioKeys();
KeyTable documentKeys();
JSValue newExportSettings();
Accessors exportSetting(std::function<JSValue(const ZDExportSettings&)> read, std::function<bool(ZDExportSettings&, const JSValue&)> write);
KeyTable exportSettingsKeys();
int exportTypeForFormat(const std::string& format);
bool scaledExportType(int type);
JSValue exportSettingsRecord(const ZDExportSettings& s, int type);
bool applyExportProperties(Invocation& inv, ZDExportSettings& s, int type, const JSValue& record);
void addExportSettingExtras(KeyTable& t, CommandTable& c);
CommandTable documentCommands();
JSValue rectValue(const draw::Rect& r);
std::optional<draw::Rect> rectFromValue(Invocation& inv, const JSValue& v);
KeyTable windowKeys();
CommandTable windowCommands();
KeyTable graphicViewKeys();
CommandTable graphicViewCommands();
KeyTable selectionKeys();
KeyTable stencilKeys();
KeyTable applicationKeys();
CommandTable applicationCommands();

}  // namespace scriptbridge
