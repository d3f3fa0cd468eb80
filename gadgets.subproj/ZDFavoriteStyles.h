#pragma once
// Where the graphic tools keep the images of their favourite styles: one
// folder per tool label under the user default UserFavoriteStylesDirectory
// ($XDG_DATA_HOME/The Zorv Group/ZorvDravel/Favorite Styles unless set), one
// file per image named "<number>.<extension>".

#include <memory>
#include <string>

class ImageReference;

namespace favoritestyles {

inline constexpr const char* DirectoryDefaultsKey = "UserFavoriteStylesDirectory";

// $XDG_DATA_HOME (else ~/.local/share)/The Zorv Group/ZorvDravel/Favorite Styles.
std::string defaultDirectory();
// The user default (a leading "~" expanded), else defaultDirectory().
std::string directory();
// directory()/<label>: the folder a tool reads and writes.
std::string folderForLabel(const std::string& label);
// "<identifier>.<extension>" ("tiff" for a reference without one).
std::string fileNameForReference(const ImageReference& reference);
// The number a file name starts with; 0 when it starts with no digit.
unsigned long numberOfFileName(const std::string& name);

}  // namespace favoritestyles
