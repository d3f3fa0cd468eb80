#pragma once
// File-type helpers over the file-type table: for an extension or a file,
// the type identifier, a type that the application declares winning over the
// platform's and other applications' types. Empty when no type fits.

#include <string>
#include <string_view>

std::string ZFUTIForFileExtensionPreferringNative(std::string_view extension);
// For a file path or file URL: the type of the file on disk (a package or
// folder by its kind), or by its extension alone when the file is missing.
std::string ZFUTIForFileURLPreferringNative(const std::string& pathOrURL);
