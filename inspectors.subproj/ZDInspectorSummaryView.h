#pragma once
// ZDInspectorSummaryView: the content of an inspector at its least: the
// selected tab's name and what it inspects ("No Selection", "2 graphics").

#include "kit/View.h"

class ZDTabbedInspector;

class ZDInspectorSummaryView : public kit::View {
public:
    // inspector: non-owning; it outlives the view.
    ZDInspectorSummaryView(const draw::Rect& frame, const ZDTabbedInspector* inspector);
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

private:
    const ZDTabbedInspector* inspector_;
};
