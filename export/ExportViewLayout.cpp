// The export sheet's views: the type buttons, the option rows (shown for
// the types that use them), the preview and the buttons; and the moving of
// values between the controls and the sheet's choices.

#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "export/ExportPreferences.h"
#include "export/ExportPreviewView.h"
#include "export/ExportSettingsView.h"
#include "export/ExportSizesView.h"
#include "export/ExportViewController.h"
#include "foundation/Strings.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDModel.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "foundation/UserDefaults.h"
#include "kit/Button.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace {

// Keeps the sheet's controls and choices_ in step, in both directions. loadView makes the views
// and records each option row in rows_, and the order of those rows is relied on again by the pane
// list and by the list of shown rows. An edit arrives as a named action or through a closure, is
// read into choices_, and then syncControls writes choices_ back to the controls before the change
// is passed on. While syncControls writes, syncing_ is set, so that control changes it causes
// itself are not taken for edits. JPEG quality and the EPS preview bypass choices_ and live in
// ExportPreferences.
constexpr double RowHeight = 24;
constexpr double OptionsLeft = 16;
constexpr double OptionsWidth = 344;
constexpr double LabelWidth = 118;
constexpr double TypeButtonWidth = 48;
constexpr double TypeButtonPadding = 14;  // the title's inset on both sides
constexpr double TypeButtonGap = 2;
constexpr double TypeButtonMargin = 8;
constexpr double SizesHeight = 26 + 3 * 26;
constexpr double SizesLabelWidth = 56;

// Compares row by row and in order, so the same rows in another order count as different.
// syncControls uses it to leave the sizes table alone when the table already shows the choices, as
// it does just after the table's own edit was copied into choices_.
bool sameSizes(const std::vector<ExportSize>& a, const std::vector<ExportSize>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].sizingType() != b[i].sizingType() || a[i].scale() != b[i].scale() || a[i].suffix() != b[i].suffix())
            return false;
        const FitToSizeExport* fa = a[i].fitToSize();
        const FitToSizeExport* fb = b[i].fitToSize();
        // Two fit-to-size rows are equal when neither has a target or both have the same width and
        // height; a row with a target differs from one without.
        if (fa && fb && (fa->size.has_value() != fb->size.has_value() ||
                         (fa->size && (fa->size->width != fb->size->width || fa->size->height != fb->size->height))))
            return false;
    }
    return true;
}

// Formats with six significant digits and no trailing zeros. The callers pass whole numbers from 1
// to 10000, so 72 gives "72" and 10000 gives "10000"; from a million up, %g would switch to an
// exponent.
std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A typed resolution: what is not a digit goes from both ends ("300 dpi",
// "-5"), the rest must be a number; its whole part is kept within 1-10000,
// and text that is no number gives 72.
double committedResolution(const std::string& typed) {
    // Compares characters directly, so the result depends neither on the locale nor on the sign of
    // char.
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    std::size_t first = 0, last = typed.size();
    while (first < last && !digit(typed[first])) ++first;
    while (last > first && !digit(typed[last - 1])) --last;
    const std::string trimmed = typed.substr(first, last - first);
    // Text without a single digit, or an empty field, ends here: both scans meet and nothing is
    // left.
    if (trimmed.empty()) return 72;
    char* end = nullptr;
    const double v = std::strtod(trimmed.c_str(), &end);
    // The number must use up the whole trimmed text. "300 dpi" was cut to "300" and passes, while
    // "1,200" keeps its comma, stops the parse after the 1 and gives 72.
    if (!end || *end != '\0' || !std::isfinite(v)) return 72;
    // The fraction is dropped before the range is applied: "150.9" gives 150, "0" gives 1 and
    // "20000" gives 10000.
    return std::clamp(std::trunc(v), 1.0, 10000.0);
}

}  // namespace

// Maps the action names that loadView gives its controls to methods, on top of the base class's
// table. A name passed to setAction there has to be spelled exactly as it is here, colon included.
const kit::ActionTable& ExportViewController::actionTable() const {
    using C = ExportViewController;
    static const kit::ActionTable table = kit::ActionTable::of<C>(
        kit::ViewController::actionTable(), {{"typeButtonClicked:", &C::typeButtonClicked},
                                             {"areaChanged:", &C::areaChanged},
                                             {"optionChanged:", &C::optionChanged},
                                             {"chooseFileAndExport:", &C::chooseFileAndExport},
                                             {"exportHelp:", &C::exportHelp},
                                             {"formatInfo:", &C::formatInfo},
                                             {"cancel:", &C::cancel}});
    return table;
}

// The button's tag holds the export type, set in loadView, so the order and the titles of the
// buttons do not matter. A sender that is not a button is ignored.
void ExportViewController::typeButtonClicked(kit::Object* sender) {
    auto* button = dynamic_cast<kit::Button*>(sender);
    if (!button) return;
    differentiateForExportTypeWithType(static_cast<int>(button->tag()));
}

// Reads the chosen item's tag, not its position: the second item, "Current Canvas", stands for
// area 3. The change goes through changeChoices, unlike the other options, which go through
// optionChanged.
void ExportViewController::areaChanged(kit::Object*) {
    if (!areaPopUp_ || !areaPopUp_->selectedItem()) return;
    const int area = static_cast<int>(areaPopUp_->selectedItem()->tag());
    changeChoices([area](ExportChoices& c) { c.area = area; });
}

// The shared action of the option controls. The order matters: the controls are read into choices_
// first, the area is then fitted to the type, and only after that are the controls rewritten, so
// they show the corrected values.
void ExportViewController::optionChanged(kit::Object* sender) {
    // syncControls sets the controls while this flag is on; an action sent by that must not be
    // read back, since some controls would still hold old values.
    if (syncing_) return;
    // From the first edit on, the resolution no longer counts as the stored one, so a picture that
    // is too large is reported instead of being brought into range.
    resolutionFromStore_ = false;
    readControls(sender);
    fixAreaForType();
    syncControls();
    // Every pane's change reaches the sheet through the container.
    if (options_) options_->somethingChanged();
    else settingsDidChange();
}

// Gives the margin field its unit and then its amount. syncControls later refreshes only the
// amount, so a change of the canvas's scale needs this method to reach the field.
void ExportViewController::formatMarginString() {
    if (!marginField_) return;
    // The canvas's drawing units; plain points on a canvas without a drawing scale.
    std::shared_ptr<const ZDScale> scale = model_ ? model_->displayScale() : nullptr;
    // A canvas without a drawing scale gets one that maps a point to a point, so a typed 12 means
    // 12 points.
    if (!scale || scale->scaleString() == "No Scale") {
        auto points = std::make_shared<ZDScale>();
        (void)points->setScaleString("1pt=1pt", nullptr);
        scale = points;
    }
    // The scale goes in before the value, so that the amount, kept in points, is shown in the new
    // unit.
    marginField_->setScale(scale);
    marginField_->setDoubleValue(choices_.marginAmount);
}

// Copies the controls into choices_. Checkboxes, radio buttons and pop-up choices are read whoever
// the sender is, but the number fields, the unit pop-up, the slider and the EPS buttons are read
// only when they sent the action. The null checks cover controls that have not been made yet.
void ExportViewController::readControls(kit::Object* sender) {
    ExportChoices& c = choices_;
    auto on = [](kit::Button* b) { return b && b->state() == kit::ControlState::On; };
    // The options through the container's properties; the margin, notes and
    // transparency boxes as they stand (their choice is kept while hidden).
    if (options_) {
        c.nonPrintingLayers = options_->includeNonPrintingLayers();
        c.useArtboards = options_->useArtboards();
        c.svgMetadata = options_->includeSVGMetadata();
        c.compress = options_->compressOnDisk();
        c.readOnly = options_->readOnly();
        c.copyLinkedImages = options_->copyLinkedImages();
        // The group is read only when its three buttons exist; otherwise the choice keeps its
        // value.
        if (htmlImageButtons_.size() == 3) c.htmlImageType = options_->htmlImageType();
        if (singlePDFButtons_.size() == 2) c.singlePDF = options_->createSinglePDF();
    }
    if (marginBox_) c.margin = on(marginBox_);
    if (marginField_ && sender == marginField_) {
        // Typed in the field's units, kept in points, never negative.
        const double v = marginField_->doubleValue();
        // A margin outside 0 to 10000, or one that is not finite, is dropped. choices_ keeps the
        // earlier amount, and the syncControls call that follows in optionChanged puts it back in
        // the field.
        if (std::isfinite(v) && v >= 0 && v <= 10000) c.marginAmount = v;
    }
    if (unitsPopUp_ && sender == unitsPopUp_) {
        // The number shown stays; in the other unit it means another number
        // of pixels per point (144 pixels/inch becomes 144 pixels/cm).
        const double shown = std::clamp(std::round(c.pixelsPerPoint * pointsPerUnit(c.resolutionUnits)), 1.0, 10000.0);
        // The shown number has to be worked out with the old unit, before this line replaces it.
        // At 2 pixels per point the field shows 144 pixels/inch; as 144 pixels/cm, with about
        // 28.35 points to the centimetre, that becomes about 5.08 pixels per point.
        c.resolutionUnits = resolutionUnitsFromRawValue(static_cast<int>(unitsPopUp_->indexOfSelectedItem()))
                                .value_or(ResolutionUnits::PixelsPerInch);
        c.pixelsPerPoint = shown / pointsPerUnit(c.resolutionUnits);
    }
    // Read only on the field's own edit, because it shows a rounded number. One pixel per point
    // shows as 28 pixels/cm; reading that back at every change would turn 1 into about 0.988.
    if (resolutionField_ && sender == resolutionField_) {
        // Committed as a whole number of pixels per unit, shown as committed.
        const double typed = committedResolution(resolutionField_->stringValue());
        resolutionField_->setStringValue(numberText(typed));
        c.pixelsPerPoint = typed / pointsPerUnit(c.resolutionUnits);
    }
    // The quality is stored in the preferences and not in ExportChoices; syncControls reads it
    // back from there. The same goes for the EPS preview below.
    if (jpegSlider_ && sender == jpegSlider_)
        ExportPreferences::setCompressionFactor(static_cast<float>(jpegSlider_->doubleValue()));
    for (kit::Button* b : epsPreviewButtons_)
        if (sender == b) ExportPreferences::setEPSPreview(b->tag() == 1 ? 1 : 0);
    if (transparencyBox_) c.transparent = on(transparencyBox_);
    if (notesBox_) c.notes = on(notesBox_);
    if (documentFormatPopUp_ && documentFormatPopUp_->selectedItem())
        c.documentFormat = static_cast<int>(documentFormatPopUp_->selectedItem()->tag());
    // The native type's kind: the chosen item's tag indexes its format titles.
    if (fileKindPopUp_ && fileKindPopUp_->selectedItem() && c.type == ExportTypeDravel && formatTitlesType_ == c.type) {
        const long tag = fileKindPopUp_->selectedItem()->tag();
        // A title without an extension, or an extension that names no known kind, leaves fileKind
        // as it was.
        if (tag >= 0 && static_cast<std::size_t>(tag) < formatTitles_.size() && formatTitles_[std::size_t(tag)].second)
            if (auto kind = dravelFileExtensionFromRawValue(*formatTitles_[std::size_t(tag)].second)) c.fileKind = *kind;
    }
}

// Writes choices_ to the controls, then shows the rows that apply. It changes nothing in choices_,
// so it can be called whenever the controls may be out of date.
void ExportViewController::syncControls() {
    // The area pop-up stands for the whole view: before loadView there is nothing to write to.
    // Past this check most controls are used without a null check, so loadView must not cause a
    // call before it has made them.
    if (!areaPopUp_) return;
    syncing_ = true;
    const ExportChoices& c = choices_;
    for (kit::Button* b : typeButtons_) {
        const bool selected = b->tag() == c.type;
        b->setState(selected ? kit::ControlState::On : kit::ControlState::Off);
        b->setBordered(selected);
    }
    areaPopUp_->selectItemWithTag(c.area);
    areaPopUp_->setEnabled(areaPopUpEnabled());
    // Single items can be disabled while the pop-up itself stays usable. Each item is judged by
    // the area in its tag.
    for (std::size_t i = 0; i < areaPopUp_->numberOfItems(); ++i)
        if (kit::MenuItem* item = areaPopUp_->itemAtIndex(static_cast<long>(i)))
            item->setEnabled(isAreaEnabled(static_cast<int>(item->tag())));
    auto set = [](kit::Button* b, bool on) {
        if (b) b->setState(on ? kit::ControlState::On : kit::ControlState::Off);
    };
    options_->setIncludeNonPrintingLayers(c.nonPrintingLayers);
    const bool artboardsPossible = canUseArtboardsForArea(c.area);
    // Without artboards in the chosen area the box shows off and disabled, whatever the choice
    // says.
    options_->setUseArtboards(c.useArtboards && artboardsPossible);
    artboardsBox_->setEnabled(artboardsPossible);
    set(marginBox_, c.margin);
    marginField_->setDoubleValue(c.marginAmount);
    marginField_->setEnabled(c.margin);
    options_->setIncludeSVGMetadata(c.svgMetadata);
    unitsPopUp_->selectItemAtIndex(static_cast<int>(c.resolutionUnits));
    // Shows pixels per point as a whole number in the chosen unit: 1 pixel per point reads 72 in
    // pixels/inch. Only the text is rounded; pixelsPerPoint keeps its exact value.
    resolutionField_->setStringValue(numberText(
        std::clamp(std::round(c.pixelsPerPoint * pointsPerUnit(c.resolutionUnits)), 1.0, 10000.0)));
    for (kit::Button* b : htmlImageButtons_) set(b, b->tag() == static_cast<int>(c.htmlImageType));
    jpegSlider_->setDoubleValue(ExportPreferences::storedCompressionFactor().value_or(0.75f));
    // The sheet offers none and DOS TIFF; the other kinds show as none.
    const long epsPreview = ExportPreferences::epsPreview() == 1 ? 1 : 0;
    for (kit::Button* b : epsPreviewButtons_) set(b, b->tag() == epsPreview);
    // The sizes pane shows the choices' rows; its own changes arrive through its closure.
    if (sizesView_ && sizesView_->exportViewModel()) {
        ExportSizesViewModel* rows = sizesView_->exportViewModel();
        // Rows that already match are not written again, so an edit made in the table is not
        // answered by replacing the table's rows.
        if (!sameSizes(rows->exports(), c.sizes)) {
            // Scaled rows go through the container's (scale, suffix) pairs; a
            // fit-to-size row keeps its target, so those lists go in whole.
            const bool scaledOnly = std::all_of(c.sizes.begin(), c.sizes.end(), [](const ExportSize& size) {
                return size.sizingType() == ExportSizingType::Scaled;
            });
            // One fit-to-size row is enough to send the whole list the other way, because a
            // (scale, suffix) pair has no place for its target size.
            if (scaledOnly) {
                std::vector<ExportSettingsView::RequestedSize> pairs;
                for (const ExportSize& size : c.sizes) pairs.emplace_back(size.scale(), size.suffix());
                options_->setRequestedExportSizes(pairs);
            } else {
                rows->setExports(c.sizes);
            }
        }
    }
    set(transparencyBox_, c.transparent);
    options_->setCreateSinglePDF(c.singlePDF);
    set(notesBox_, c.notes);
    documentFormatPopUp_->selectItemWithTag(c.documentFormat);
    // The file type: the type's format title (the image map's followed by its
    // pictures' extension), or with two titles or more a pop-up of them.
    if (formatTitlesType_ != c.type) {
        // The titles are refilled only when the type changes. formatTitlesType_ starts at -1, so
        // the first call fills them.
        formatTitlesType_ = c.type;
        formatTitles_ = exportTypeFormatOptionTitles(c.type);
        fileKindPopUp_->removeAllItems();
        for (std::size_t i = 0; i < formatTitles_.size(); ++i) {
            fileKindPopUp_->addItemWithTitle(fnd::localizedString(formatTitles_[i].first));
            // The tag is the title's index, which readControls uses to find the kind again.
            fileKindPopUp_->lastItem()->setTag(static_cast<long>(i));
        }
    }
    const std::string kindExtension = rawValue(c.fileKind);
    // A title without an extension equals no string, so it is never selected here.
    for (std::size_t i = 0; i < formatTitles_.size(); ++i)
        if (formatTitles_[i].second == kindExtension) fileKindPopUp_->selectItemWithTag(static_cast<long>(i));
    {
        std::string text = formatTitles_.empty() ? std::string() : fnd::localizedString(formatTitles_[0].first);
        // With the picture extension "png", "+ (.png)" is added to the title. The text is built
        // anew each time, since the picture type can change while the export type stays the same.
        if (c.type == ExportTypeHTML)
            if (std::optional<std::string> ext = preferredFileExtension(c.htmlImageType)) text += "+ (." + *ext + ")";
        staticFormatLabel_->setStringValue(text);
    }
    options_->setCompressOnDisk(c.compress);
    options_->setReadOnly(c.readOnly);
    options_->setCopyLinkedImages(c.copyLinkedImages);

    // The rows that apply, top down without gaps.
    const Rows r = visibleRows();
    // One entry per row, in the order loadView pushed them to rows_: 18 in all. The last two,
    // "Read only" and "Copy linked images", have no flag of their own and follow documentFormat. A
    // new row needs its entry at the same position here.
    const std::vector<bool> shown = {true,           true,                r.nonPrintingLayers, r.artboards,      r.margin,
                                     r.svgMetadata,  r.resolution,        r.htmlImageType,  r.jpegQuality,
                                     r.epsPreview,   r.sizes,             r.transparency,   r.singlePDF,
                                     r.notes,        r.documentFormat,    r.compress,       r.documentFormat,
                                     r.documentFormat};
    if (options_) options_->stackRows(shown, SheetHeight - 96, RowHeight);
    // The file type's row shows the label or the pop-up, never both.
    if (!staticFormatLabel_->isHidden() || !fileKindPopUp_->isHidden()) {
        const bool several = formatTitles_.size() >= 2;
        staticFormatLabel_->setHidden(several);
        fileKindPopUp_->setHidden(!several);
    }
    // The preview and the Export button are made last in loadView, after the closure that can call
    // this method is installed, so both may still be null here.
    if (preview_) preview_->differentiateForExportTypeWithType(c.type);
    if (exportButton_) exportButton_->setEnabled(isExportButtonEnabled());
    syncing_ = false;
}

// Builds the whole sheet. The type buttons come first, because their titles decide the sheet's
// width; then the option rows, the container's wiring, the preview and the bottom buttons. The
// views own their subviews, and the members keep plain pointers that are valid only as long as the
// returned root lives.
std::unique_ptr<kit::View> ExportViewController::loadView() {
    auto& images = kit::ImageRegistry::shared();

    // The type buttons, one per export type, in a row along the top: each as
    // wide as its title (at least TypeButtonWidth), the spare width shared
    // out. A row the sheet cannot hold widens the sheet, so no title is cut.
    typeButtons_.clear();
    // The buttons wait here until all widths are known, since the sheet's width and the spare
    // share depend on their sum. The frames they are made with are provisional.
    std::vector<std::unique_ptr<kit::Button>> buttons;
    std::vector<double> widths;
    for (int type : exportTypes()) {
        const std::string title = fnd::localizedString(exportTypeToolbarTitle(type));
        auto button = std::make_unique<kit::Button>(draw::Rect{0, SheetHeight - 64, TypeButtonWidth, 56}, title,
                                                    kit::ButtonType::Toggle);
        // A type whose picture cannot be rendered keeps a button with its title alone.
        if (auto image = images.render(exportTypeImageName(type), {32, 32}, 2.0)) {
            button->setImagePosition(kit::ImagePosition::ImageAbove);
            button->setImage(image);
            button->setImageSize({32, 32});
        }
        button->setTag(type);
        button->setBordered(false);
        button->setTarget(this);
        button->setAction("typeButtonClicked:");
        const double titleWidth = kit::TextField::labelWithString({0, 0, 1, 20}, title)->fittingSize().width;
        // A title 40.3 wide gives 41 + 14 = 55; one 20 wide gives 34 and is raised to 48.
        widths.push_back(std::max(TypeButtonWidth, std::ceil(titleWidth) + TypeButtonPadding));
        buttons.push_back(std::move(button));
    }
    double rowWidth = 0;
    for (double w : widths) rowWidth += w;
    // There is one gap fewer than there are buttons. The maximum with 1 keeps the unsigned
    // subtraction from wrapping around when there are no buttons.
    rowWidth += TypeButtonGap * static_cast<double>(std::max<std::size_t>(widths.size(), 1) - 1);
    // A row 600 wide fits the normal 720, and ten buttons would then share the 104 left over, 10.4
    // each. A row 800 wide makes the sheet 816 and leaves nothing to share.
    const double sheetWidth = std::max(ViewWidth, rowWidth + 2 * TypeButtonMargin);
    const double spare =
        widths.empty() ? 0 : (sheetWidth - 2 * TypeButtonMargin - rowWidth) / static_cast<double>(widths.size());
    auto root = std::make_unique<kit::View>(draw::Rect{0, 0, sheetWidth, SheetHeight});
    double x = TypeButtonMargin;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Rounding down keeps the frames on whole points and the row inside the margins. No title
        // loses room by it: the widths are already whole and the spare is never negative.
        const double w = std::floor(widths[i] + spare);
        buttons[i]->setFrame({x, SheetHeight - 64, w, 56});
        typeButtons_.push_back(root->addSubview(std::move(buttons[i])));
        x += w + TypeButtonGap;
    }

    // Rows are found by position, so a view loaded again must start from an empty list and not
    // append to pointers from the earlier one.
    rows_.clear();
    // The option rows live in the options container (the left column).
    options_ = root->addSubview(std::make_unique<ExportSettingsView>(draw::Rect{0, 0, 370, SheetHeight - 70}));
    options_->setCurrentModel(model_);
    // The helpers below place their views at or near height 0; stackRows sets the real position
    // once syncControls knows which rows show.
    auto label = [&](const char* text) {
        return options_->addSubview(kit::TextField::labelWithString({OptionsLeft, 0, LabelWidth, 20}, fnd::localizedString(text)));
    };
    auto checkbox = [&](const char* text) {
        auto b = kit::Button::checkbox({OptionsLeft, 0, OptionsWidth, 20}, fnd::localizedString(text));
        b->setTarget(this);
        b->setAction("optionChanged:");
        kit::Button* made = options_->addSubview(std::move(b));
        // checkbox, popUp, radios and field each add their row themselves, so the order of the
        // calls below is the order of the rows.
        rows_.push_back({made});
        return made;
    };
    auto popUp = [&](const char* title, std::initializer_list<std::pair<const char*, long>> items, const char* action) {
        kit::View* l = label(title);
        auto p = std::make_unique<kit::PopUpButton>(draw::Rect{OptionsLeft + LabelWidth, 0, OptionsWidth - LabelWidth, 24});
        for (const auto& [text, tag] : items) {
            p->addItemWithTitle(fnd::localizedString(text));
            // The tag carries the value that is stored, so items may be translated or moved
            // without changing what they mean.
            p->lastItem()->setTag(tag);
        }
        p->setTarget(this);
        p->setAction(action);
        kit::PopUpButton* made = options_->addSubview(std::move(p));
        rows_.push_back({l, made});
        return made;
    };
    // A row of radio buttons; each row has a view of its own, so its buttons form one group.
    auto radios = [&](const char* title, std::initializer_list<std::pair<const char*, long>> items) {
        kit::View* l = label(title);
        auto group = std::make_unique<kit::View>(draw::Rect{OptionsLeft + LabelWidth, 0, OptionsWidth - LabelWidth, 22});
        std::vector<kit::Button*> buttons;
        // The 226 points beside the label are split evenly: 113 for each of two buttons, about 75
        // for each of three.
        const double width = (OptionsWidth - LabelWidth) / static_cast<double>(items.size());
        double bx = 0;
        for (const auto& [text, tag] : items) {
            auto b = kit::Button::radioButton({bx, 1, width, 20}, fnd::localizedString(text));
            b->setTag(tag);
            b->setTarget(this);
            b->setAction("optionChanged:");
            buttons.push_back(group->addSubview(std::move(b)));
            bx += width;
        }
        kit::View* made = options_->addSubview(std::move(group));
        rows_.push_back({l, made});
        return buttons;
    };
    auto field = [&](const char* title, double width) {
        kit::View* l = label(title);
        auto f = std::make_unique<kit::TextField>(draw::Rect{OptionsLeft + LabelWidth, 0, width, 22});
        // The action is sent when an edit ends, so a half-typed number is not read.
        f->setSendsActionOnEndEditing(true);
        f->setTarget(this);
        f->setAction("optionChanged:");
        kit::TextField* made = options_->addSubview(std::move(f));
        rows_.push_back({l, made});
        return made;
    };

    // Row order is the order syncControls lays them out in.
    {
        // The file type, first: a label or the kind pop-up in the same place,
        // and the info button beside them.
        kit::View* l = label("File type:");
        // 344 - 118 - 30 = 196, so the label and the pop-up end at 330, just short of the info
        // button, which starts at 334.
        const double width = OptionsWidth - LabelWidth - 30;
        auto text = kit::TextField::labelWithString({OptionsLeft + LabelWidth, 2, width, 20}, "");
        staticFormatLabel_ = options_->addSubview(std::move(text));
        staticFormatLabel_->setAccessibilityTitle(fnd::localizedString("File type"));
        auto kinds = std::make_unique<kit::PopUpButton>(draw::Rect{OptionsLeft + LabelWidth, 0, width, 24});
        kinds->setTarget(this);
        kinds->setAction("optionChanged:");
        fileKindPopUp_ = options_->addSubview(std::move(kinds));
        fileKindPopUp_->setAccessibilityTitle(fnd::localizedString("Kind"));
        auto info = std::make_unique<kit::Button>(draw::Rect{OptionsLeft + OptionsWidth - 26, 0, 24, 24}, "i");
        info->setTarget(this);
        info->setAction("formatInfo:");
        info->setAccessibilityTitle(fnd::localizedString("About the export formats"));
        infoButton_ = options_->addSubview(std::move(info));
        // The label and the pop-up both belong to the row; syncControls decides which of the two
        // is seen.
        rows_.push_back({l, staticFormatLabel_, fileKindPopUp_, infoButton_});
    }
    areaPopUp_ = popUp("Export:",
                       {{"Entire Document", 4}, {"Current Canvas", 3}, {"All Objects (Current Canvas)", 1},
                        {"Selection (Current Canvas)", 0}},
                       "areaChanged:");
    nonPrintingBox_ = checkbox("Include non-printing layers");
    artboardsBox_ = checkbox("Export artboards as separate images");
    {
        // Made by hand and not with checkbox, which would put the box in a row of its own; here
        // box and field share one.
        auto b = kit::Button::checkbox({OptionsLeft, 0, LabelWidth, 20}, fnd::localizedString("Margin:"));
        b->setTarget(this);
        b->setAction("optionChanged:");
        marginBox_ = options_->addSubview(std::move(b));
        auto f = std::make_unique<UnitTextField>(draw::Rect{OptionsLeft + LabelWidth, 0, 80, 22});
        f->allowPercentages(false);
        f->allowNegativeNumbers(false);
        f->setSendsActionOnEndEditing(true);
        f->setTarget(this);
        f->setAction("optionChanged:");
        marginField_ = options_->addSubview(std::move(f));
        marginField_->setAccessibilityTitle(fnd::localizedString("Margin"));
        // The field needs its unit before the first syncControls, which sets only the amount.
        formatMarginString();
        rows_.push_back({marginBox_, marginField_});
    }
    svgMetadataBox_ = checkbox("Include metadata");
    {
        resolutionField_ = field("Resolution:", 80);
        auto units = std::make_unique<kit::PopUpButton>(draw::Rect{OptionsLeft + LabelWidth + 88, 0, 130, 24});
        // The items carry no tags: their position is read as the raw value of ResolutionUnits, so
        // they have to stay in the order of that enumeration.
        units->addItemWithTitle(fnd::localizedString("pixels/inch"));
        units->addItemWithTitle(fnd::localizedString("pixels/cm"));
        units->setTarget(this);
        units->setAction("optionChanged:");
        unitsPopUp_ = options_->addSubview(std::move(units));
        unitsPopUp_->setAccessibilityTitle(fnd::localizedString("Resolution unit"));
        // Adds the pop-up to the row that field has just pushed. A row made in between would
        // receive it instead.
        rows_.back().push_back(unitsPopUp_);
    }
    // The tags are the values of HTMLImageMapImageType; syncControls compares them with the choice
    // to set the right button.
    htmlImageButtons_ = radios("Image format:", {{"JPEG", 0}, {"PNG", 1}, {"TIFF", 2}});
    {
        kit::View* l = label("Quality:");
        auto s = std::make_unique<kit::Slider>(draw::Rect{OptionsLeft + LabelWidth, 0, OptionsWidth - LabelWidth, 22}, 0.75, 0, 1);
        s->setTarget(this);
        s->setAction("optionChanged:");
        jpegSlider_ = options_->addSubview(std::move(s));
        rows_.push_back({l, jpegSlider_});
    }
    epsPreviewButtons_ = radios("Preview:", {{"None", 0}, {"TIFF (DOS)", 1}});
    {
        kit::View* l = label("Sizes:");
        // Wider than the other controls: the table needs room for its suffixes.
        auto sizes = std::make_unique<ExportSizesView>(
            draw::Rect{OptionsLeft + SizesLabelWidth, 0, OptionsWidth - SizesLabelWidth, SizesHeight});
        sizesView_ = options_->addSubview(std::move(sizes));
        sizesView_->setSettingsDidChange([this] {
            // When syncControls itself puts rows into the table, this closure may be called; the
            // flag keeps that from being taken for an edit and from calling syncControls again.
            if (syncing_ || !sizesView_->exportViewModel()) return;
            resolutionFromStore_ = false;
            choices_.sizes = sizesView_->exportViewModel()->exports();
            syncControls();
            settingsDidChange();
        });
        rows_.push_back({l, sizesView_});
    }
    transparencyBox_ = checkbox("Transparent background");
    // "One PDF" has to stay first: the container is given the buttons by position, as first and
    // second option.
    singlePDFButtons_ = radios("Create:", {{"One PDF", 1}, {"PDF per canvas", 0}});
    notesBox_ = checkbox("Include notes");
    // The layout codes the native writer reads (ZDDocumentFormat).
    documentFormatPopUp_ = popUp("Format:",
                                 {{"Single File (Zipped)", ZDDocumentFormatZippedSingleFile},
                                  {"Package", ZDDocumentFormatPackage},
                                  {"Legacy (Uncompressed Single File)", ZDDocumentFormatSingleFile},
                                  {"Legacy (Compressed Single File)", ZDDocumentFormatCompressedSingleFile},
                                  {"Legacy (Uncompressed Package)", ZDDocumentFormatUncompressedPackage}},
                                 "optionChanged:");
    compressBox_ = checkbox("Compress");
    readOnlyBox_ = checkbox("Read only");
    copyImagesBox_ = checkbox("Copy linked images into the document");

    // Each row's pane, in the order the rows were made.
    using Pane = ExportSettingsView::Pane;
    // The third list in row order, after rows_ and the shown list in syncControls. An entry
    // missing in the middle would put every later row into the wrong pane.
    const Pane panes[] = {Pane::Format,        Pane::Area,          Pane::Area,          Pane::Area,          Pane::Area,
                          Pane::Area,          Pane::ImageSettings, Pane::ImageSettings, Pane::ImageSettings,
                          Pane::ImageSettings, Pane::Sizes,         Pane::Format,        Pane::CreateOptions,
                          Pane::Format,        Pane::Format,        Pane::Format,        Pane::Format,
                          Pane::Format};
    // A row beyond the end of the list goes to the Format pane, so the array is never read past
    // its end.
    for (std::size_t i = 0; i < rows_.size(); ++i) options_->addRow(i < std::size(panes) ? panes[i] : Pane::Format, rows_[i]);
    ExportSettingsView::Controls controls;
    if (singlePDFButtons_.size() == 2) {
        controls.firstOption = singlePDFButtons_[0];
        controls.secondOption = singlePDFButtons_[1];
    }
    controls.compress = compressBox_;
    controls.readOnly = readOnlyBox_;
    controls.copyLinkedImages = copyImagesBox_;
    controls.artboards = artboardsBox_;
    controls.marginCheckbox = marginBox_;
    controls.marginField = marginField_;
    controls.nonPrintingLayers = nonPrintingBox_;
    controls.svgMetadata = svgMetadataBox_;
    controls.notes = notesBox_;
    controls.transparency = transparencyBox_;
    controls.htmlImage = htmlImageButtons_;
    // The container must have its controls before anything calls syncControls or readControls,
    // since both go through its properties for many of the options.
    options_->setControls(std::move(controls));
    options_->setExportSizesView(sizesView_);
    // New descriptors have the area pop-up judge its items and the chosen area again.
    options_->setAreaPaneArrangement([this](int) {
        // The area is corrected first, so that the pop-up shows an area the type allows.
        fixAreaForType();
        syncControls();
    });
    // Comes after the closure above, so that the first descriptors are judged as well, and after
    // all the option controls have been made, since syncControls uses them.
    options_->setPortfolioDescriptor(descriptors_);
    // Arranged for the restored type before the sheet listens: loading changes no setting.
    options_->differentiateForExportTypeWithType(choices_.type);
    options_->setSettingsDidChange([this] { settingsDidChange(); });

    // Starts 6 points right of the options container and ends 16 before the sheet's edge: 328 wide
    // on a 720 sheet. A sheet widened for its type buttons gives the extra width to the preview.
    auto preview = std::make_unique<ExportPreviewView>(draw::Rect{376, 56, sheetWidth - 392, SheetHeight - 136});
    preview_ = root->addSubview(std::move(preview));

    auto help = std::make_unique<kit::Button>(draw::Rect{16, 14, 30, 30}, "?");
    help->setTarget(this);
    help->setAction("exportHelp:");
    help->setAccessibilityTitle("Help");  // said in words, not as its "?"
    root->addSubview(std::move(help));
    auto cancelButton = std::make_unique<kit::Button>(draw::Rect{sheetWidth - 220, 14, 90, 30}, fnd::localizedString("Cancel"));
    cancelButton->setTarget(this);
    cancelButton->setAction("cancel:");
    // The Escape key; the Export button below gets Return.
    cancelButton->setKeyEquivalent("\x1b");
    root->addSubview(std::move(cancelButton));
    auto exportButton = std::make_unique<kit::Button>(draw::Rect{sheetWidth - 120, 14, 100, 30},
                                                      fnd::localizedString("Export\u2026"));
    exportButton->setTarget(this);
    exportButton->setAction("chooseFileAndExport:");
    exportButton->setKeyEquivalent("\r");
    exportButton_ = root->addSubview(std::move(exportButton));
    // This time the preview and the Export button exist too, so they receive the chosen type and
    // the enabled state that earlier calls had to skip.
    syncControls();
    // The first preview follows the sheet's showing.
    setNeedsRefreshSettings();
    return root;
}
