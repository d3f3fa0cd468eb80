#pragma once
// kit::OpenPanel: asks for files or folders to open (a Qt file dialog on
// screen; kit::testing::setOpenPanelResponder answers it in tests). URLs()
// lists the chosen paths in the order they were chosen.

#include "kit/SavePanel.h"

namespace kit {

class OpenPanel : public SavePanel {
public:
    static std::shared_ptr<OpenPanel> openPanel();

    bool isOpenPanel() const override { return true; }

    bool canChooseFiles() const;
    void setCanChooseFiles(bool on);
    bool canChooseDirectories() const;
    void setCanChooseDirectories(bool on);
    bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool on);

private:
    friend class SavePanel;
    friend struct SavePanelAccess;
    OpenPanel() : SavePanel(true) {}
    explicit OpenPanel(std::shared_ptr<Impl> d) : SavePanel(std::move(d)) {}
};

}  // namespace kit
