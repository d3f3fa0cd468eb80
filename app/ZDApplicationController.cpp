#include "app/ZDApplicationController.h"

#include "app/DravelAppDelegate.h"

std::unique_ptr<DravelAppDelegate> ZDMakeApplicationController() { return std::make_unique<DravelAppDelegate>(); }
