/*
 * Runs one DOT text through the Graphviz filter into the first canvas of a new portfolio, all
 * inside the constructor, then keeps the filter, the canvas and the status for a test to look at.
 * The lookups read that finished state: nodes by name through the filter, lines from the canvas's
 * first layer.
 */
#pragma once
// A canvas to import DOT text into, and lookups of what the import made.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "plugins/import/graphviz/DotReader/ZDDotFilter.h"

struct DotImport {
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> model;
    ZDDotFilter filter;
    fnd::Status status;

    explicit DotImport(const std::string& text) {
        model = portfolio->addModelAtIndex(0, nullptr);
        filter.setFileType(fnd::TypeGraphvizDot);
        filter.setModel(model);
        status = filter.importText(text, false);
    }
    std::shared_ptr<Graphic> node(const std::string& name) const { return filter.graphicForNode(name); }
    // Null both for a name without a graphic and for a graphic of another class.
    ShapedGraphic* shaped(const std::string& name) const { return dynamic_cast<ShapedGraphic*>(node(name).get()); }
    std::vector<LineGraphic*> lines() const {
        std::vector<LineGraphic*> out;
        // Layers keep their graphics front to back; the lines were made back to front.
        const auto& graphics = model->layers()[0]->graphics();
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
            if (auto* l = dynamic_cast<LineGraphic*>(it->get())) out.push_back(l);
        return out;
    }
    // Empty on success, so the error is read only when the import failed.
    std::string error() const { return status ? std::string() : status.error().localizedDescription + " / " + status.error().recoverySuggestion; }
};
