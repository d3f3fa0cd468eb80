#pragma once
// kit::PageLayout: the page set-up panel. It shows a print info's paper (from
// PrintInfo::papers()), orientation, margins (in points) and scale (in per
// cent) and, when the user presses OK, stores the choice in the print info.
// Tests answer it through kit::testing::setPageLayoutResponder.

#include <functional>
#include <optional>
#include <string>

#include "draw/Geometry.h"
#include "kit/Application.h"
#include "kit/PrintInfo.h"

namespace kit {

// The page set-up panel's answer.
struct PageLayoutChoice {
    draw::Size paperSize{612, 792};  // portrait, in points
    PrintOrientation orientation = PrintOrientation::Portrait;
    double topMargin = 18, leftMargin = 18, bottomMargin = 18, rightMargin = 18;
    double scale = 1;  // 1 = actual size

    // The choice that leaves info as it is.
    static PageLayoutChoice of(const PrintInfo& info);
    // Stores the choice in info.
    void applyTo(PrintInfo& info) const;
};

class PageLayout {
public:
    // Shows the panel for info (modal); on OK info takes the choice and the
    // answer is ModalResponseOK, else info is unchanged and the answer
    // ModalResponseCancel.
    static ModalResponse runModalWithPrintInfo(PrintInfo& info);
};

}  // namespace kit

namespace kit::testing {

// Answers every page set-up panel: the choice, or none for Cancel. Null removes it.
void setPageLayoutResponder(std::function<std::optional<PageLayoutChoice>(const PrintInfo&)> responder);

}  // namespace kit::testing
