// The Selection view's canvas pop-up works on the document window it is
// handed: here a fake one.

#include <gtest/gtest.h>

#include <vector>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "kit/Application.h"
#include "kit/PopUpButton.h"
#include "sidebar/selection/ZDFilterMatrix.h"
#include "support/FakeDocumentWindow.h"

namespace {

TEST(CanvasPopupThroughWindow, TheChosenEntrysCanvasIsShownThroughTheHandedWindow) {
    kit::Application::shared();
    ZDPortfolio portfolio;
    // Two canvases of one title: the entry's position tells them apart.
    portfolio.addModelAtIndex(0, nullptr)->setSheetTitle("Canvas 1", nullptr);
    portfolio.addModelAtIndex(1, nullptr)->setSheetTitle("Canvas 1", nullptr);
    FakeDocumentWindow host;
    host.model.setPortfolio(&portfolio);
    host.model.setCurrentModel(portfolio.models()[0]);
    kit::PopUpButton button({0, 0, 100, 22});
    ZDCanvasPopupController popup(&button, [&]() -> ZDDocumentWindow* { return &host; });
    popup.willPopUp();
    ASSERT_EQ(button.numberOfItems(), 2u);
    EXPECT_EQ(button.indexOfSelectedItem(), 0);
    button.selectItemAtIndex(1);
    popup.popUpAction();
    EXPECT_EQ(host.displayed, std::vector<ZDModel*>{portfolio.models()[1].get()});
    EXPECT_EQ(host.currentModel(), portfolio.models()[1].get());
    popup.documentChanged();
    EXPECT_EQ(popup.lastString(), "Canvas 1");

    // Without a window nothing is listed or shown.
    ZDCanvasPopupController outside(&button, [] { return static_cast<ZDDocumentWindow*>(nullptr); });
    outside.willPopUp();
    EXPECT_EQ(button.numberOfItems(), 2u);
    outside.popUpAction();
    EXPECT_EQ(host.displayed.size(), 1u);
}

}  // namespace
