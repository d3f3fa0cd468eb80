#include "export/ExportSettingsView.h"

#include <algorithm>

#include "DravelShapes/ZDExportSettings.h"

ExportSettingsView::ExportSettingsView(const draw::Rect& frame) : kit::View(frame) {}

bool ExportSettingsView::paneAppliesToType(Pane pane, int type) {
    switch (pane) {
        case Pane::Format:
        case Pane::Area: return true;
        case Pane::CreateOptions: return false;
        case Pane::ImageSettings:
            return (type >= ExportTypePNG && type <= ExportTypeTIFF) || type == ExportTypeEPS || type == ExportTypeHTML;
        case Pane::Sizes:
            return (type >= ExportTypePNG && type <= ExportTypePSD) || type == ExportTypePDF || type == ExportTypeEPS ||
                   type == ExportTypeHTML;
    }
    return false;
}

void ExportSettingsView::hideWithViews(const std::vector<kit::View*>& views) {
    for (kit::View* v : views)
        if (v) v->setHidden(true);
}

void ExportSettingsView::showWithViews(const std::vector<kit::View*>& views) {
    for (kit::View* v : views)
        if (v) v->setHidden(false);
}

void ExportSettingsView::addRow(Pane pane, std::vector<kit::View*> views) { rows_.push_back({pane, std::move(views)}); }

std::vector<kit::View*> ExportSettingsView::viewsOfPane(Pane pane) const {
    std::vector<kit::View*> views;
    for (const Row& row : rows_)
        if (row.pane == pane) views.insert(views.end(), row.views.begin(), row.views.end());
    return views;
}

bool ExportSettingsView::isPaneShown(Pane pane) const {
    if (pane == Pane::CreateOptions) return arranged_ && singleFilePageCount_ >= 2;
    return arranged_ && paneAppliesToType(pane, exportType_);
}

void ExportSettingsView::differentiateForExportTypeWithType(int type) {
    exportType_ = type;
    arranged_ = true;
    // The create options wait for a preview that counts two pages or more.
    singleFilePageCount_ = 1;
    for (Pane pane : {Pane::Format, Pane::Area, Pane::CreateOptions, Pane::ImageSettings, Pane::Sizes}) {
        if (isPaneShown(pane)) showWithViews(viewsOfPane(pane));
        else hideWithViews(viewsOfPane(pane));
    }
    somethingChanged();
}

void ExportSettingsView::setSingleFilePageCount(int count) {
    singleFilePageCount_ = count;
    if (!arranged_) return;
    if (count < 2) hideWithViews(viewsOfPane(Pane::CreateOptions));
    else showWithViews(viewsOfPane(Pane::CreateOptions));
}

void ExportSettingsView::stackRows(const std::vector<bool>& wanted, double top, double rowHeight) {
    double y = top;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const bool show = isPaneShown(row.pane) && i < wanted.size() && wanted[i];
        // A row as tall as its tallest view, its top where the row above ended.
        double height = rowHeight;
        for (kit::View* v : row.views)
            if (v) height = std::max(height, v->frame().size.height);
        for (kit::View* v : row.views) {
            if (!v) continue;
            v->setHidden(!show);
            const double tall = v->frame().size.height > rowHeight ? height - rowHeight : 0;
            if (show) v->setFrameOrigin({v->frame().origin.x, y - tall});
        }
        if (show) y -= height + 2;
    }
}

void ExportSettingsView::somethingChanged() { settingsDidChange_(); }
