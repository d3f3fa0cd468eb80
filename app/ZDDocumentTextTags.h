#pragma once
// The values of the text tags only a document knows (its name, its file's
// path and modification date): installed once at launch as the text areas'
// tag resolver.

#include <optional>
#include <string>

class TextArea;

// Answers "Document Name", "File Path" and "Modification Date" for a text
// area on a canvas of an open document. Off the main thread, and for any
// other tag, it answers nothing, so the model's own values apply.
bool ZDDocumentTextTagValue(const TextArea& area, const std::string& name, std::string& value);

void ZDInstallDocumentTextTagResolver();
