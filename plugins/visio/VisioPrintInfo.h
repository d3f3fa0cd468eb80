#pragma once
// The print set-up an imported Visio file carries, given to the document's
// print info: the paper as it lies, the centring flags and no margins (the
// drawing's pages fill the paper). A changed copy replaces the old value.

#include "iPad/Import/DPVisioXMLImporter.h"
#include "kit/PrintInfo.h"

inline void applyVisioPrintSettings(kit::PrintInfo& info, const DPVisioXMLImporter::PrintSettings& settings) {
    kit::PrintInfo copy = info;
    copy.setMargins(0, 0, 0, 0);
    const draw::Size paper = settings.paperSize;
    if (paper.width > paper.height) {
        copy.setPaperSize({paper.height, paper.width});
        copy.setOrientation(kit::PrintOrientation::Landscape);
    } else {
        copy.setPaperSize(paper);
        copy.setOrientation(kit::PrintOrientation::Portrait);
    }
    copy.dictionary().set(kit::PrintInfo::HorizontallyCenteredKey, fnd::Value(settings.centeredHorizontally));
    copy.dictionary().set(kit::PrintInfo::VerticallyCenteredKey, fnd::Value(settings.centeredVertically));
    info = copy;
}
