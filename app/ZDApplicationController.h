#pragma once
// The program's application controller: DravelAppDelegate answering its
// questions from the document controller and the desktop.

#include <memory>

class DravelAppDelegate;

std::unique_ptr<DravelAppDelegate> ZDMakeApplicationController();
