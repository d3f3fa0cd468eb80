#pragma once
// The bars of the canvas sidebar and its Selection view.
//
// ZDHairlineSeparator: a one-point line in the colour "inspectorHeaderSeparator"
// (the tertiary label colour when the program names no such colour).
// ZDCanvasOutlineHeader: the sidebar's header bar; when built by its factory
// (awakeFromNib) it gains two separators, one 32 points below its top edge
// and one along its bottom edge, both the header's full width.
// ZDStyleSelectionFilter: a bar with the sidebar's translucent look (the
// palette's window colour) and a separator along its bottom edge, given
// when built by its factory. ZDStyleSelectionCornerView: the same bar made in
// code for the corner above the outline's scroller: plain, no separator.
// All three are flipped (y grows downwards) and keep the separators in place
// when they are resized.

#include <memory>
#include <utility>
#include <vector>

#include "kit/View.h"

namespace draw {
class Color;
}

class ZDHairlineSeparator : public kit::View {
public:
    explicit ZDHairlineSeparator(const draw::Rect& frame);
    // The separators' colour.
    static draw::Color separatorColor();
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
};

// A bar whose separators follow its size.
class ZDSeparatedBar : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
    void setFrame(const draw::Rect& frame) override;
    // The separators, top first.
    std::vector<ZDHairlineSeparator*> separators() const;

protected:
    // Adds a separator whose top lies offset points below the top edge (a
    // negative offset: that many points above the bottom edge).
    void addSeparatorAt(double offset);

private:
    void layoutSeparators();
    std::vector<std::pair<ZDHairlineSeparator*, double>> separators_;
};

class ZDCanvasOutlineHeader : public ZDSeparatedBar {
public:
    explicit ZDCanvasOutlineHeader(const draw::Rect& frame = {}) : ZDSeparatedBar(frame) {}
    // A header as the sidebar's factory builds it.
    static std::unique_ptr<ZDCanvasOutlineHeader> make(const draw::Rect& frame);
    void awakeFromNib();
    static constexpr double SeparatorOffset = 32;
};

class ZDStyleSelectionFilter : public ZDSeparatedBar {
public:
    enum class Material { Default = 0, Sidebar = 7 };
    enum class BlendingMode { BehindWindow = 0, WithinWindow = 1 };
    explicit ZDStyleSelectionFilter(const draw::Rect& frame = {}) : ZDSeparatedBar(frame) {}
    static std::unique_ptr<ZDStyleSelectionFilter> make(const draw::Rect& frame);
    void awakeFromNib();
    Material material() const { return material_; }
    BlendingMode blendingMode() const { return blending_; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

private:
    Material material_ = Material::Default;
    BlendingMode blending_ = BlendingMode::BehindWindow;
};

class ZDStyleSelectionCornerView : public ZDStyleSelectionFilter {
public:
    explicit ZDStyleSelectionCornerView(const draw::Rect& frame = {}) : ZDStyleSelectionFilter(frame) {}
};
