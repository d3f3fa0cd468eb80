#pragma once
// ZDApplication: the application as scripts see it. It remembers, weakly, the
// graphic whose click action is running, so the action's script can ask for
// it; the graphic is forgotten when it goes away. It also keeps the export
// settings a script stores with it (nothing else reads them).

#include <memory>

class Graphic;
class ZDExportSettings;

class ZDApplication {
public:
    static ZDApplication& shared();

    std::shared_ptr<Graphic> clickedGraphic() const { return clickedGraphic_.lock(); }
    // Null forgets the graphic. A graphic not owned by a shared_ptr cannot be
    // held and is forgotten as well.
    void setClickedGraphic(Graphic* graphic);
    void setClickedGraphic(const std::shared_ptr<Graphic>& graphic) { clickedGraphic_ = graphic; }

    const std::shared_ptr<ZDExportSettings>& scriptExportSettings() const { return scriptExportSettings_; }
    void setScriptExportSettings(std::shared_ptr<ZDExportSettings> settings) { scriptExportSettings_ = std::move(settings); }

private:
    std::weak_ptr<Graphic> clickedGraphic_;
    std::shared_ptr<ZDExportSettings> scriptExportSettings_;
};
