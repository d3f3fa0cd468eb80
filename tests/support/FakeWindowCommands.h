#pragma once
// A window's commands for tests of the folders below the window: each
// command sent is recorded by name, in order; the toolbar and the status
// bar keep the state the commands give them.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/core/ZDWindowCommands.h"

class FakeWindowCommands : public ZDWindowCommands {
public:
    std::vector<std::string> sent;

    void newWorksheet(kit::Object*) override { sent.push_back("newWorksheet"); }
    void duplicateWorksheet(kit::Object*) override { sent.push_back("duplicateWorksheet"); }
    void deleteWorksheet(kit::Object*) override { sent.push_back("deleteWorksheet"); }
    void nextWorksheet(kit::Object*) override { sent.push_back("nextWorksheet"); }
    void previousWorksheet(kit::Object*) override { sent.push_back("previousWorksheet"); }
    void nextArtboard() override { sent.push_back("nextArtboard"); }
    void previousArtboard() override { sent.push_back("previousArtboard"); }
    void removeCanvases(const std::vector<ZDModel*>&) override { sent.push_back("removeCanvases"); }
    void newLayer(kit::Object*) override { sent.push_back("newLayer"); }
    // Null tells the caller that no layer was made, so code under test that uses the result has to
    // cope with that.
    ZDLayer* duplicateLayerAtEnd(ZDLayer*, bool) override {
        sent.push_back("duplicateLayerAtEnd");
        return nullptr;
    }
    void removeLayers(std::vector<ZDLayer*>) override { sent.push_back("removeLayers"); }
    void pickDiagramStyle(kit::Object*) override { sent.push_back("pickDiagramStyle"); }
    void reapplyStyle(kit::Object*) override { sent.push_back("reapplyStyle"); }
    void autoLayout(kit::Object*) override { sent.push_back("autoLayout"); }
    void autoLayoutSelection(kit::Object*) override { sent.push_back("autoLayoutSelection"); }
    void toggleRulers(kit::Object*) override { sent.push_back("toggleRulers"); }
    void showPresentation(kit::Object*) override { sent.push_back("showPresentation"); }
    bool toolbarShown = true;
    bool statusBarShown = true;
    // The entry is added even when the state does not change: sending true at the start records
    // "showToolbar" and leaves toolbarShown true.
    void setToolbarShown(bool on) override {
        sent.push_back(on ? "showToolbar" : "hideToolbar");
        toolbarShown = on;
    }
    bool isToolbarShown() const override { return toolbarShown; }
    // The bar starts shown, so one call leaves statusBarShown false and a second brings it back to
    // true.
    void toggleStatusBar(kit::Object*) override {
        sent.push_back("toggleStatusBar");
        statusBarShown = !statusBarShown;
    }
    bool isShowingStatusBar() const override { return statusBarShown; }
    // Unlike the toolbar's, this state is not kept; the last "showInspectors" or "hideInspectors"
    // entry is the only trace.
    void setIsShowingInspectorSidebar(bool on) override { sent.push_back(on ? "showInspectors" : "hideInspectors"); }

    // ---- sent by the canvas's text editor
    void checkSpelling(kit::Object*) override { sent.push_back("checkSpelling"); }

    // ---- used by the canvas sidebar's tests
    std::shared_ptr<ZDModel> duplicateWorksheet(ZDModel*, bool) override {
        // Same string as the overload that takes a sender, so the list cannot tell the two apart.
        sent.push_back("duplicateWorksheet");
        return nullptr;
    }
    // The entry is shorter than the method's name; expectations must match "startSearch".
    void startSearchAction(kit::Object*) override { sent.push_back("startSearch"); }
};
