#pragma once
// ZDIConnections: how lines connect to the selected graphics and to each
// other, and the magnets of shapes. Lines: whether they may be connected,
// whether shapes may become their labels, whether other lines may connect
// to them. Other graphics: whether lines may connect to them, their magnets,
// and for groups whether lines connect to the group or to its members.
// ZDImageForMagnets gives the picture of a magnet pattern (also the window's
// magnet menu).

#include <memory>
#include <string>

#include "inspectors.subproj/canvas/ZDPaneBodyView.h"
#include "kit/ActionTarget.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

namespace kit {
class Image;
class Button;
class PopUpButton;
class Slider;
class TextField;
}

// The template image of a magnet tag; none for 6, 7, negative tags and tags above 13.
std::shared_ptr<const kit::Image> ZDImageForMagnets(int tag);
// Its name among the application's images ("" when there is none).
std::string ZDImageNameForMagnets(int tag);

class ZDIConnections : public ZDDisclosableInspector {
public:
    // The magnet pop-up's two extra items.
    enum : long { DisabledMagnetTag = -1, CustomMagnetTag = -2 };
    enum : int { LinesTab = 0, ObjectsTab = 1 };

    explicit ZDIConnections(const fnd::Value& dictionary);
    ~ZDIConnections() override;

    std::string nibName() const override { return "Connections-6"; }
    std::string displayName() const override;
    void update() override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }

    // ---- what the user does (the check box's new state; the item's tag with the modifier keys held)
    void lineConnectCheckboxAction(bool on);
    void labelConnectCheckboxAction(bool on);
    void connectionsCheckboxAction(bool on);
    // On: the lines use the current path layout; off: the older one.
    void linePathLayout(bool on);
    void groupConnectAction(bool toGroup);
    void magnetPopUpAction(long tag, bool option, bool shift);
    // Layout settings of the graphics (dot: the rank by the pop-up's index;
    // neato: the lines' own length, or the layout's).
    void rankMatrixAction(long index);
    void neatoDefaultLineLengthCheckboxAction(bool useDefault);
    void neatoIndividualLineLengthAction(double points);

    int shownTab() const { return tab_; }
    kit::Button* lineConnectCheckbox() const { return lineConnect_; }
    kit::Button* labelConnectCheckbox() const { return labelConnect_; }
    kit::Button* connectionsToLinesCheckbox() const { return toLines_; }
    kit::Button* linePathLayoutCheckbox() const { return pathLayout_; }
    kit::Button* connectionsToObjectsCheckbox() const { return toObjects_; }
    kit::Button* connectToGroupRadioButton() const { return toGroup_; }
    kit::Button* connectToComponentsRadioButton() const { return toMembers_; }
    kit::PopUpButton* magnetPopUpButton() const { return magnets_; }
    kit::PopUpButton* rankPopUp() const { return rank_; }
    kit::Button* neatoDefaultLineLengthCheckbox() const { return lineDefault_; }
    kit::Slider* neatoIndividualLineLength() const { return lineLength_; }
    enum : long { MixedRankTag = -20 };

    static std::unique_ptr<kit::View> makeView(ZDIConnections& pane);

private:
    void showTab(int tab);
    void updateRank();
    void setRankItems(bool withMixed);
    void updateLineLength();
    void layOutIfAutomatic();
    void checkbox(kit::Object* sender, void (ZDIConnections::*action)(bool));

    kit::ActionTarget actions_;
    kit::View* tabs_[2] = {};
    int tab_ = LinesTab;
    kit::Button* lineConnect_ = nullptr;
    kit::Button* labelConnect_ = nullptr;
    kit::Button* toLines_ = nullptr;
    kit::Button* pathLayout_ = nullptr;
    kit::Button* toObjects_ = nullptr;
    kit::Button* toGroup_ = nullptr;
    kit::Button* toMembers_ = nullptr;
    kit::PopUpButton* magnets_ = nullptr;
    kit::PopUpButton* rank_ = nullptr;
    kit::TextField* rankLabel_ = nullptr;
    kit::Button* lineDefault_ = nullptr;
    kit::TextField* lineLabel_ = nullptr;
    kit::Slider* lineLength_ = nullptr;
};
