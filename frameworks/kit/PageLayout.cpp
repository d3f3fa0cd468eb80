/*
 * Runs the page set-up panel and writes its answer into a print info. The answer travels as an
 * optional PageLayoutChoice: a value means OK, no value means Cancel. It comes from the test
 * responder when one is set, else from a Qt dialog built, shown and read in one call. The print
 * info is changed in a single place, after an answer exists, so a cancelled panel leaves it
 * untouched.
 */
#include "kit/PageLayout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <cmath>

#include "foundation/Strings.h"
#include "kit/DialogSupport.h"
#include "kit/ModalSessionTime.h"
#include "kit/QtBridge.h"
#include "kit/Window.h"

namespace kit {

namespace {

// A function-local static, built on first use; while it is empty the panel takes the normal route.
std::function<std::optional<PageLayoutChoice>(const PrintInfo&)>& responder() {
    static std::function<std::optional<PageLayoutChoice>(const PrintInfo&)> f;
    return f;
}

QString tr(const char* key) { return QString::fromStdString(fnd::localizedString(key)); }

// The spin box clamps to its range and rounds to one decimal, so a margin of 800 points shows, and
// is read back, as 720.
QDoubleSpinBox* marginField(QWidget* parent, double value) {
    auto* field = new QDoubleSpinBox(parent);
    field->setRange(0, 720);
    field->setDecimals(1);
    field->setSuffix(QStringLiteral(" pt"));
    field->setValue(value);
    return field;
}

// Builds the dialog from info, blocks until it is closed, then reads the widgets. The dialog is on
// the stack and owns them, so they must be read before returning.
std::optional<PageLayoutChoice> runPanel(const PrintInfo& info) {
    qtbridge::ensureQtApplication();
    QWidget* parent = nullptr;
    if (Window* key = Application::shared().keyWindow()) parent = static_cast<QWidget*>(key->nativeWindow());
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Page Setup"));
    auto* form = new QFormLayout(&dialog);

    auto* paper = new QComboBox(&dialog);
    // Labels give whole millimetres from points (72 to the inch): 612 by 792 becomes 216 by 279.
    // Items are added in the order of papers(), so a combo index is also an index into that list.
    for (const auto& p : PrintInfo::papers())
        paper->addItem(QStringLiteral("%1 (%2 \u00d7 %3 mm)")
                           .arg(QString::fromStdString(p.name))
                           .arg(std::lround(p.size.width / 72 * 25.4))
                           .arg(std::lround(p.size.height / 72 * 25.4)));
    const std::string name = info.paperName();
    const draw::Size custom = info.portraitPaperSize();
    int index = -1;
    // Papers are matched by name, not by size; index stays -1 when no name fits.
    for (std::size_t i = 0; i < PrintInfo::papers().size(); ++i)
        if (PrintInfo::papers()[i].name == name) index = int(i);
    if (index < 0) {
        // A paper of no listed size stays offered as it is.
        paper->addItem(QStringLiteral("%1 (%2 \u00d7 %3 pt)").arg(tr("Custom")).arg(custom.width).arg(custom.height));
        // The extra item sits just past the listed papers, at index papers().size(), which is how
        // the code after the dialog recognises it.
        index = paper->count() - 1;
    }
    paper->setCurrentIndex(index);
    form->addRow(tr("Paper Size:"), paper);

    auto* portrait = new QRadioButton(tr("Portrait"), &dialog);
    auto* landscape = new QRadioButton(tr("Landscape"), &dialog);
    (info.orientation() == PrintOrientation::Landscape ? landscape : portrait)->setChecked(true);
    auto* group = new QButtonGroup(&dialog);
    group->addButton(portrait);
    group->addButton(landscape);
    auto* orientation = new QWidget(&dialog);
    auto* row = new QHBoxLayout(orientation);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(portrait);
    row->addWidget(landscape);
    form->addRow(tr("Orientation:"), orientation);

    auto* top = marginField(&dialog, info.topMargin());
    auto* left = marginField(&dialog, info.leftMargin());
    auto* bottom = marginField(&dialog, info.bottomMargin());
    auto* right = marginField(&dialog, info.rightMargin());
    form->addRow(tr("Top Margin:"), top);
    form->addRow(tr("Left Margin:"), left);
    form->addRow(tr("Bottom Margin:"), bottom);
    form->addRow(tr("Right Margin:"), right);

    auto* scale = new QSpinBox(&dialog);
    scale->setRange(1, 10000);
    scale->setSuffix(QStringLiteral(" %"));
    // Shown as whole per cent: a scale of 0.5 becomes 50 and is divided by 100 again on OK. The
    // range of 1 to 10000 thus allows scales from 0.01 to 100.
    scale->setValue(int(std::lround(info.scale() * 100)));
    form->addRow(tr("Scale:"), scale);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    detail::ModalSessionScope session;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    PageLayoutChoice choice;
    const int chosen = paper->currentIndex();
    // An index beyond papers() is the custom item, which gives back the size info came with.
    choice.paperSize = chosen >= 0 && std::size_t(chosen) < PrintInfo::papers().size()
                           ? PrintInfo::papers()[std::size_t(chosen)].size
                           : custom;
    choice.orientation = landscape->isChecked() ? PrintOrientation::Landscape : PrintOrientation::Portrait;
    choice.topMargin = top->value();
    choice.leftMargin = left->value();
    choice.bottomMargin = bottom->value();
    choice.rightMargin = right->value();
    choice.scale = scale->value() / 100.0;
    return choice;
}

}  // namespace

// Takes the portrait paper size, whatever the orientation, because the orientation is carried in
// its own field; runPanel fills the choice the same way.
PageLayoutChoice PageLayoutChoice::of(const PrintInfo& info) {
    PageLayoutChoice c;
    c.paperSize = info.portraitPaperSize();
    c.orientation = info.orientation();
    c.topMargin = info.topMargin();
    c.leftMargin = info.leftMargin();
    c.bottomMargin = info.bottomMargin();
    c.rightMargin = info.rightMargin();
    c.scale = info.scale();
    return c;
}

void PageLayoutChoice::applyTo(PrintInfo& info) const {
    info.setPaperSize(paperSize);
    info.setOrientation(orientation);
    info.setMargins(topMargin, leftMargin, bottomMargin, rightMargin);
    info.setScale(scale);
}

ModalResponse PageLayout::runModalWithPrintInfo(PrintInfo& info) {
    std::optional<PageLayoutChoice> choice;
    // The responder is asked first, so it answers even where dialogs must not be shown. With
    // neither a responder nor leave to show one, the panel is reported as unanswered and choice
    // stays empty, which counts as Cancel.
    if (responder()) {
        choice = responder()(info);
    } else if (dialogs::mustNotShowDialogs()) {
        dialogs::reportUnanswered("page setup panel", "Page Setup");
    } else {
        choice = runPanel(info);
    }
    if (!choice) return ModalResponseCancel;
    choice->applyTo(info);
    return ModalResponseOK;
}

}  // namespace kit

namespace kit::testing {

void setPageLayoutResponder(std::function<std::optional<PageLayoutChoice>(const PrintInfo&)> r) {
    kit::responder() = std::move(r);
}

}  // namespace kit::testing
