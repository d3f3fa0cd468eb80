#pragma once
// kit::Box: a titled border around a content view. Drawn by kit (not a Qt
// group box), so the content view's own drawing shows inside it.

#include <memory>
#include <string>

#include "kit/View.h"

namespace kit {

enum class TitlePosition { NoTitle = 0, AboveTop = 1, AtTop = 2, BelowTop = 3 };
enum class BoxType { Primary = 0, Separator = 2, Custom = 4 };

class Box : public View {
public:
    explicit Box(const draw::Rect& frame = {}, std::string title = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    TitlePosition titlePosition() const { return titlePosition_; }
    void setTitlePosition(TitlePosition p);
    BoxType boxType() const { return type_; }
    void setBoxType(BoxType t);
    // Margins between the border and the content view.
    draw::Size contentViewMargins() const { return margins_; }
    void setContentViewMargins(draw::Size m);

    // The content view (owned by the box, made empty at first).
    View* contentView() const { return content_; }
    void setContentView(std::unique_ptr<View> view);
    // The border's rectangle and the title's band (view coordinates).
    draw::Rect borderRect() const;
    draw::Rect titleRect() const;

    void setFrame(const draw::Rect& frame) override;
    void drawRect(const draw::Rect& dirty, draw::Context& ctx) override;

private:
    void tile();
    std::string title_;
    TitlePosition titlePosition_ = TitlePosition::AtTop;
    BoxType type_ = BoxType::Primary;
    draw::Size margins_{5, 5};
    View* content_ = nullptr;
};

}  // namespace kit
