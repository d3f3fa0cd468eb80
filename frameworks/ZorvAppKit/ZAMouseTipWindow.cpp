#include "ZorvAppKit/ZAMouseTipWindow.h"

#include <algorithm>

#include "kit/Application.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {
constexpr double kOffset = 16;  // from the pointer
constexpr double kCharWidth = 7, kHeight = 18, kPadding = 8;
}  // namespace

ZAMouseTipWindow& ZAMouseTipWindow::sharedMouseTipWindow() {
    // Lives for the process: its window must not be torn down by the exit
    // handlers, after the desktop library's own state is gone.
    static auto* w = new ZAMouseTipWindow;
    return *w;
}

ZAMouseTipWindow::ZAMouseTipWindow() {
    window_ = std::make_unique<kit::Window>(draw::Rect(0, 0, 60, kHeight), kit::WindowStyle::Borderless);
    window_->setLevel(kit::WindowLevel::PopUpMenu);
    auto label = kit::TextField::labelWithString(draw::Rect(0, 0, 60, kHeight), {});
    label->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    label_ = window_->contentView()->addSubview(std::move(label));
}

void ZAMouseTipWindow::place(draw::Point p) {
    double width = std::max(24.0, kCharWidth * double(text_.size()) + 2 * kPadding);
    draw::Rect f(p.x + kOffset, p.y - kOffset - kHeight, width, kHeight);
    draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    if (f.maxX() > screen.maxX()) f.origin.x = p.x - kOffset - width;
    if (f.minY() < screen.minY()) f.origin.y = p.y + kOffset;
    f.origin.x = std::max(f.origin.x, screen.minX());
    window_->setFrame(f);
}

void ZAMouseTipWindow::showText(const std::string& text) {
    showTextAtPoint(text, kit::Application::shared().mouseLocation());
}

void ZAMouseTipWindow::showTextAtPoint(const std::string& text, draw::Point p) {
    text_ = text;
    label_->setStringValue(text);
    place(p);
    window_->orderFront();
}

void ZAMouseTipWindow::updateText(const std::string& text) {
    if (!isVisible()) {
        showText(text);
        return;
    }
    text_ = text;
    label_->setStringValue(text);
    place(kit::Application::shared().mouseLocation());
}

void ZAMouseTipWindow::hide() { window_->orderOut(); }
bool ZAMouseTipWindow::isVisible() const { return window_->isVisible(); }
draw::Rect ZAMouseTipWindow::frame() const { return window_->frame(); }
