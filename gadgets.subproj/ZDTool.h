#pragma once
// ZDTool: one tool of a document window's tool palette. The base tool offers
// nothing to the inspectors and creates nothing.

#include <memory>
#include <string>
#include <vector>

class Graphic;

class ZDTool {
public:
    explicit ZDTool(std::string label) : label_(std::move(label)) {}
    virtual ~ZDTool() = default;

    // The tool's label as the palette shows it ("Selection", "Browse", ...).
    virtual const std::string& localizedLabel() const { return label_; }
    // Whether the tool itself offers graphics to the inspectors.
    virtual bool isInspecting() const { return false; }
    // The graphics an inspecting tool offers when nothing is selected.
    virtual std::vector<std::shared_ptr<Graphic>> inspectableGraphics() const { return {}; }
    // True for the tools that create graphics from a prototype.
    virtual bool isInspectable() const { return false; }

private:
    std::string label_;
};
