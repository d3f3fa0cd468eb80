/*
 * Builds an application around one empty drawing and takes it apart again, as a GoogleTest base
 * fixture. A derived fixture calls startWithOneDocument from its SetUp and stop from its TearDown,
 * since the base does neither itself. Between the two, tests send commands by selector name and
 * reach the application, document and window through the protected members.
 */
#pragma once
// The application as it runs, with its main menu and one empty drawing's
// window in front, for tests that drive the real event loop. An alarm bounds
// a run that stalls; alerts answer with their second button.

#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"

namespace apptest {

class OneDocumentApp : public ::testing::Test {
protected:
    void startWithOneDocument(unsigned alarmSeconds) {
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(alarmSeconds);
        app = &kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        controller = ZDMakeApplicationController();
        kit::DocumentController::shared().setUserDefaults(&defaults);
        app->setDelegate(controller.get());
        bar = ZDMakeMainMenu(*controller);
        app->setMainMenu(bar);
        kit::testing::setAlertResponder([](const kit::Alert&) { return long(kit::AlertSecondButtonReturn); });
        // The order matters: the list of window controllers must be filled by
        // makeWindowControllers before front() is taken from it, and documentWindow is a plain
        // pointer that this fixture does not own.
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        kit::DocumentController::shared().addDocument(doc);
        doc->makeWindowControllers();
        documentWindow = doc->windowControllers().front()->window();
        documentWindow->makeKeyAndOrderFront(nullptr);
    }
    // Uses app without a check, so startWithOneDocument must have run first. The alarm is
    // cancelled last, so it still bounds the closing of the document.
    void stop() {
        kit::testing::setAlertResponder(nullptr);
        if (doc) doc->close();
        doc.reset();
        app->setMainMenu(nullptr);
        app->setDelegate(nullptr);
        ::alarm(0);
    }
    void send(const char* action) { app->sendAction(kit::Selector(action), nullptr, nullptr); }

    TempHome home;
    fnd::UserDefaults defaults{""};
    kit::Application* app = nullptr;
    std::unique_ptr<DravelAppDelegate> controller;
    std::shared_ptr<kit::Menu> bar;
    std::shared_ptr<ZDDravelDocument> doc;
    kit::Window* documentWindow = nullptr;
};

}  // namespace apptest
