#pragma once
// Obscuring the user's texts for a feedback copy of a document: every letter,
// digit and symbol becomes "x"; white space, line breaks and punctuation stay,
// so the shape of the text survives while its content does not. Text tags
// ("<%" name "%>") can be kept whole.

#include <optional>
#include <string>

#include "foundation/Result.h"
#include "foundation/Value.h"

// The string with every character that is neither white space nor
// punctuation replaced by "x" (one "x" per character). None stays none.
std::string ZDObscureString(const std::string& s);
std::optional<std::string> ZDObscureString(const std::optional<std::string>& s);

// As ZDObscureString, but each complete text tag, from "<%" through the next
// "%>", is copied unchanged. An unclosed "<%" is obscured with the rest.
std::string ZDObscureStringKeepingTextTags(const std::string& s);
std::optional<std::string> ZDObscureStringKeepingTextTags(const std::optional<std::string>& s);

// The obscured form of user data: keys and string values obscured, arrays
// element by element; other values are kept. A non-dictionary gives an
// empty dictionary. Two keys that become equal keep the later one.
fnd::Value ZDObscureUserData(const fnd::Value& userData);

class Graphic;
class ZDModel;
class ZDPortfolio;
struct NativeDocumentInfo;

// Obscures, without undo, the user's texts of the model objects: user data,
// canvas titles, layer names, the canvas's notes (its background graphic),
// outline style paths, graphic names (tags kept), URL, file and layer links,
// notes, shape text (tags kept, formatting kept run by run) and linked image
// paths. A canvas's own obscuring leaves its graphics alone; a group obscures
// its members.
void ZDObscureGraphicText(Graphic& graphic);
void ZDObscureModelText(ZDModel& model);
// The whole document: the portfolio, the creator and last modifier, then the
// canvases and master canvases from the last to the first with their graphics.
void ZDObscureDocumentText(ZDPortfolio& portfolio, NativeDocumentInfo* info);
// Obscures the native document file at path in place, keeping its form.
fnd::Status ZDObscureDocumentAtPath(const std::string& path);
