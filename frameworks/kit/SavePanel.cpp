#include "kit/SavePanel.h"

#include <QFileDialog>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "foundation/FileTypes.h"
#include "kit/DialogSupport.h"
#include "kit/OpenPanel.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

struct SavePanel::Impl {
    bool open = false;
    std::string title, message, prompt;
    std::vector<std::string> types;
    bool allowsOther = false;
    std::string directory, name;
    bool canCreate = true;
    std::unique_ptr<View> accessory;
    std::vector<std::string> urls;
    bool chooseFiles = true, chooseDirectories = false, multiple = false;
};

SavePanel::SavePanel(bool open) : d_(std::make_shared<Impl>()) { d_->open = open; }
SavePanel::~SavePanel() = default;

std::shared_ptr<SavePanel> SavePanel::savePanel() { return std::shared_ptr<SavePanel>(new SavePanel(false)); }
std::shared_ptr<OpenPanel> OpenPanel::openPanel() { return std::shared_ptr<OpenPanel>(new OpenPanel()); }

const std::string& SavePanel::title() const { return d_->title; }
void SavePanel::setTitle(std::string t) { d_->title = std::move(t); }
const std::string& SavePanel::message() const { return d_->message; }
void SavePanel::setMessage(std::string m) { d_->message = std::move(m); }
const std::string& SavePanel::prompt() const { return d_->prompt; }
void SavePanel::setPrompt(std::string p) { d_->prompt = std::move(p); }
const std::vector<std::string>& SavePanel::allowedFileTypes() const { return d_->types; }
void SavePanel::setAllowedFileTypes(std::vector<std::string> t) { d_->types = std::move(t); }
bool SavePanel::allowsOtherFileTypes() const { return d_->allowsOther; }
void SavePanel::setAllowsOtherFileTypes(bool on) { d_->allowsOther = on; }
const std::string& SavePanel::directory() const { return d_->directory; }
void SavePanel::setDirectory(std::string f) { d_->directory = std::move(f); }
const std::string& SavePanel::nameFieldStringValue() const { return d_->name; }
void SavePanel::setNameFieldStringValue(std::string n) { d_->name = std::move(n); }
bool SavePanel::canCreateDirectories() const { return d_->canCreate; }
void SavePanel::setCanCreateDirectories(bool on) { d_->canCreate = on; }
View* SavePanel::accessoryView() const { return d_->accessory.get(); }
void SavePanel::setAccessoryView(std::unique_ptr<View> v) { d_->accessory = std::move(v); }
const std::string& SavePanel::URL() const {
    static const std::string none;
    return d_->urls.empty() ? none : d_->urls.front();
}
const std::vector<std::string>& SavePanel::URLs() const { return d_->urls; }

bool OpenPanel::canChooseFiles() const { return d_->chooseFiles; }
void OpenPanel::setCanChooseFiles(bool on) { d_->chooseFiles = on; }
bool OpenPanel::canChooseDirectories() const { return d_->chooseDirectories; }
void OpenPanel::setCanChooseDirectories(bool on) { d_->chooseDirectories = on; }
bool OpenPanel::allowsMultipleSelection() const { return d_->multiple; }
void OpenPanel::setAllowsMultipleSelection(bool on) { d_->multiple = on; }

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A type identifier has a dot inside it; anything else is an extension.
bool isTypeIdentifier(const std::string& t) { return t.find('.') != std::string::npos && t.front() != '.'; }

}  // namespace

std::vector<std::string> SavePanel::allowedExtensions() const {
    std::vector<std::string> out;
    auto add = [&](std::string e) {
        e = lower(std::move(e));
        if (!e.empty() && e.front() == '.') e.erase(0, 1);
        if (!e.empty() && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    };
    for (const auto& t : d_->types) {
        if (isTypeIdentifier(t)) {
            for (auto& e : fnd::extensionsForType(t)) add(e);
        } else {
            add(t);
        }
    }
    return out;
}

namespace {

// The chosen save path with an allowed extension.
std::string withAllowedExtension(const SavePanel& panel, std::string path) {
    auto exts = panel.allowedExtensions();
    if (exts.empty() || panel.allowsOtherFileTypes()) return path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string ext = lower(fnd::pathExtension(path));
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) return path;
    return path + "." + exts.front();
}

void takeAnswer(SavePanel::Impl& d, const SavePanel& panel, std::vector<std::string> paths) {
    d.urls.clear();
    if (d.open) {
        d.urls = std::move(paths);
        if (!d.multiple && d.urls.size() > 1) d.urls.resize(1);
        return;
    }
    if (paths.empty()) return;
    std::string p = withAllowedExtension(panel, paths.front());
    auto slash = p.find_last_of('/');
    d.name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (slash != std::string::npos) d.directory = p.substr(0, slash);
    d.urls.push_back(std::move(p));
}

// The answer from the test hooks; none when no hook is set. An engaged
// optional holding an empty vector means Cancel.
std::optional<std::optional<std::vector<std::string>>> hookAnswer(const SavePanel& panel) {
    if (panel.isOpenPanel()) {
        if (auto& hook = dialogs::openPanelResponder()) return hook(static_cast<const OpenPanel&>(panel));
        return std::nullopt;
    }
    if (auto& hook = dialogs::savePanelResponder()) {
        auto r = hook(panel);
        if (!r) return std::optional<std::vector<std::string>>();
        return std::optional<std::vector<std::string>>(std::vector<std::string>{*r});
    }
    return std::nullopt;
}

QString nameFilters(const SavePanel& panel) {
    auto exts = panel.allowedExtensions();
    if (exts.empty()) return {};
    QStringList pats;
    for (auto& e : exts) pats << QString::fromStdString("*." + e);
    QString filter = QStringLiteral("(%1)").arg(pats.join(' '));
    if (panel.allowsOtherFileTypes()) filter += QStringLiteral(";;All files (*)");
    return filter;
}

QFileDialog* makeDialog(const SavePanel& panel, const SavePanel::Impl& d, QWidget* parent) {
    auto* dlg = new QFileDialog(parent);
    if (!d.title.empty()) dlg->setWindowTitle(QString::fromStdString(d.title));
    if (!d.message.empty()) dlg->setLabelText(QFileDialog::LookIn, QString::fromStdString(d.message));
    if (!d.prompt.empty()) dlg->setLabelText(QFileDialog::Accept, QString::fromStdString(d.prompt));
    if (!d.directory.empty()) dlg->setDirectory(QString::fromStdString(d.directory));
    QString filters = nameFilters(panel);
    if (!filters.isEmpty()) dlg->setNameFilter(filters);
    if (d.open) {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        if (d.chooseDirectories && !d.chooseFiles) dlg->setFileMode(QFileDialog::Directory);
        else dlg->setFileMode(d.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        dlg->selectFile(QString::fromStdString(d.name));
        if (!d.canCreate) dlg->setOption(QFileDialog::ReadOnly, true);
    }
    return dlg;
}

std::vector<std::string> selected(QFileDialog* dlg) {
    std::vector<std::string> out;
    for (const QString& f : dlg->selectedFiles()) out.push_back(f.toStdString());
    return out;
}

ModalResponse answerHeadless(SavePanel& panel) {
    auto& d = panel.impl();
    auto answer = hookAnswer(panel);
    if (!answer) {
        dialogs::reportUnanswered(d.open ? "open panel" : "save panel", d.title.empty() ? d.message : d.title);
        d.urls.clear();
        return ModalResponseCancel;
    }
    if (!*answer || (*answer)->empty()) {
        d.urls.clear();
        return ModalResponseCancel;
    }
    takeAnswer(d, panel, std::move(**answer));
    return d.urls.empty() ? ModalResponseCancel : ModalResponseOK;
}

bool answeredHeadless(const SavePanel& panel) {
    return (panel.isOpenPanel() ? bool(dialogs::openPanelResponder()) : bool(dialogs::savePanelResponder())) ||
           dialogs::mustNotShowDialogs();
}

}  // namespace

ModalResponse SavePanel::runModal() {
    if (answeredHeadless(*this)) return answerHeadless(*this);
    QWidget* parent = nullptr;
    if (Window* key = Application::shared().keyWindow()) parent = static_cast<QWidget*>(key->nativeWindow());
    QFileDialog* dlg = makeDialog(*this, *d_, parent);
    ModalResponse r = ModalResponseCancel;
    if (dlg->exec() == QDialog::Accepted) {
        takeAnswer(*d_, *this, selected(dlg));
        if (!d_->urls.empty()) r = ModalResponseOK;
    } else {
        d_->urls.clear();
    }
    delete dlg;
    return r;
}

void SavePanel::beginSheetModalForWindow(Window* window, std::function<void(ModalResponse)> completion) {
    auto d = d_;
    if (answeredHeadless(*this) || !window) {
        // Answered in a later turn, as a sheet would be.
        dialogs::later([d, completion] {
            std::unique_ptr<SavePanel> handle(d->open ? static_cast<SavePanel*>(new OpenPanel(d)) : new SavePanel(d));
            ModalResponse r = handle->runModal();
            if (completion) completion(r);
        });
        return;
    }
    auto* parent = static_cast<QWidget*>(window->nativeWindow());
    QFileDialog* dlg = makeDialog(*this, *d_, parent);
    dlg->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dlg, &QFileDialog::finished, dlg, [dlg, d, completion](int result) {
        ModalResponse r = ModalResponseCancel;
        std::unique_ptr<SavePanel> handle(d->open ? static_cast<SavePanel*>(new OpenPanel(d)) : new SavePanel(d));
        if (result == QDialog::Accepted) {
            takeAnswer(*d, *handle, selected(dlg));
            if (!d->urls.empty()) r = ModalResponseOK;
        } else {
            d->urls.clear();
        }
        dlg->deleteLater();
        if (completion) completion(r);
    });
    dlg->open();
}

}  // namespace kit
