#pragma once
// A window's canvas sidebar for tests of the folders below the window: it
// answers the canvases the test selected and records what it was told.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/core/ZDCanvasSidebar.h"

class FakeCanvasSidebar : public ZDCanvasSidebar {
public:
    std::vector<std::string> calls;
    std::vector<ZDLayer*> addedLayers;

    void willAddLayer() override { calls.push_back("willAddLayer"); }
    void didAddLayer(ZDLayer* layer) override {
        calls.push_back("didAddLayer");
        addedLayers.push_back(layer);
    }
    // Each call's layers, in order.
    std::vector<std::vector<ZDLayer*>> reloadedLayers;
    void reloadLayers(const std::vector<ZDLayer*>& layers) override {
        calls.push_back("reloadLayers");
        reloadedLayers.push_back(layers);
    }
    std::vector<ZDModel*> selected;
    std::shared_ptr<ZDOutlineTree> outline;
    std::vector<ZDOutlineNode*> selectionNodes;  // the topics of the canvas selection
    std::vector<ZDModel*> selectedCanvases() override { return selected; }
    std::shared_ptr<ZDOutlineTree> outlineTreeForModel(ZDModel&) override { return outline; }
    std::vector<ZDOutlineNode*> outlineNodesForGraphicViewSelection() override { return selectionNodes; }
    void addChildren(kit::Object*) override { calls.push_back("addChildren"); }
    void addSiblings(kit::Object*) override { calls.push_back("addSiblings"); }
    void addParents(kit::Object*) override { calls.push_back("addParents"); }
    void addSpouses(kit::Object*) override { calls.push_back("addSpouses"); }
    void addAunts(kit::Object*) override { calls.push_back("addAunts"); }
    void indentItem(kit::Object*) override { calls.push_back("indentItem"); }
    void outdentItem(kit::Object*) override { calls.push_back("outdentItem"); }

    // ---- used by the diagramming tool's tests: each call is recorded with
    // its nodes, and answers the graphics the test put in `made`.
    struct Relationship {
        int relationship;
        std::vector<ZDOutlineNode*> nodes;
    };
    std::vector<Relationship> relationships;
    std::vector<std::shared_ptr<Graphic>> made;
    std::vector<std::shared_ptr<Graphic>> addRelationship(int relationship,
                                                          const std::vector<ZDOutlineNode*>& nodes) override {
        calls.push_back("addRelationship");
        relationships.push_back({relationship, nodes});
        return made;
    }

    // ---- used by the tests of the canvas view's outline commands
    std::vector<std::string> validated;
    bool commandsValid = true;
    void newItem(kit::Object*) override { calls.push_back("newItem"); }
    void newItemBeforeSelection(kit::Object*) override { calls.push_back("newItemBeforeSelection"); }
    void insertTabAndEdit(bool) override { calls.push_back("insertTabAndEdit"); }
    void insertBacktabAndEdit(bool) override { calls.push_back("insertBacktabAndEdit"); }
    bool validateOutlineCommand(const std::string& action) override {
        validated.push_back(action);
        return commandsValid;
    }

    // ---- used by the tests of the canvas view's pasteboard commands: the
    // canvases told as added, and the topics the test put in `topics`.
    std::vector<ZDModel*> addedModels;
    std::vector<Graphic*> topics;
    void willAddModel() override { calls.push_back("willAddModel"); }
    void didAddModels(const std::vector<ZDModel*>& models) override {
        calls.push_back("didAddModels");
        addedModels = models;
    }
    std::vector<Graphic*> focusedSelectedTopicGraphics() override { return topics; }
};
