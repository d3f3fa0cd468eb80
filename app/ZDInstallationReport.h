#pragma once
// What the program finds of its installation: the resources folder, the
// shipped resources it looks up at launch and from its commands, the plug-in
// folders, and every plug-in bundle with the import filters it provides.
//
// The program writes this report instead of starting when the environment
// variable ZD_INSTALLATION_REPORT is set (packaging checks run the installed
// program that way, headless). Lines are tab-separated:
//   resources <folder>
//   resource  found|missing  <name>  <path>
//   plug-in-folder  <folder>
//   plug-in  loaded|failed  <bundle folder>  <reason when failed>
//   filter   made|missing  <type identifier>  <filter class listing the type>

#include <cstdio>

inline constexpr const char* ZDInstallationReportVariable = "ZD_INSTALLATION_REPORT";

// Writes the report; true when every resource was found and every plug-in
// loaded (a filter a plug-in lists but cannot make shows as missing).
bool ZDWriteInstallationReport(std::FILE* out);
