#include "kit/SavePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHash>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>

#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/ModalSessionTime.h"
#include "kit/OpenPanel.h"
#include "kit/QtBridge.h"
#include "kit/TestHooks.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowPlacementX11.h"

namespace kit {

struct SavePanel::Impl {
    bool open = false;
    std::string title, message, prompt, nameLabel;
    std::vector<std::string> types;
    std::string combinedTitle;
    bool allowsOther = false;
    std::string directory, name;
    bool canCreate = true;
    bool savesFolder = false;
    std::unique_ptr<View> accessory;
    std::vector<std::string> urls;
    std::string typedURL;  // a save panel's answer as typed, before the entry's extension was added
    bool chooseFiles = true, chooseDirectories = false, multiple = false;
    std::size_t selectedType = 0, chosenType = 0;
    bool typePickedThisRun = false;  // the user picked an entry of the pop-up during the run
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
const std::string& SavePanel::nameFieldLabel() const { return d_->nameLabel; }
void SavePanel::setNameFieldLabel(std::string label) { d_->nameLabel = std::move(label); }
const std::vector<std::string>& SavePanel::allowedFileTypes() const { return d_->types; }
void SavePanel::setAllowedFileTypes(std::vector<std::string> t) { d_->types = std::move(t); }
bool SavePanel::allowsOtherFileTypes() const { return d_->allowsOther; }
const std::string& SavePanel::typedURL() const { return d_->typedURL; }
const std::string& SavePanel::combinedEntryTitle() const { return d_->combinedTitle; }
void SavePanel::setCombinedEntryTitle(std::string title) { d_->combinedTitle = std::move(title); }
void SavePanel::setAllowsOtherFileTypes(bool on) { d_->allowsOther = on; }
const std::string& SavePanel::directory() const { return d_->directory; }
void SavePanel::setDirectory(std::string f) { d_->directory = std::move(f); }
const std::string& SavePanel::nameFieldStringValue() const { return d_->name; }
void SavePanel::setNameFieldStringValue(std::string n) { d_->name = std::move(n); }
bool SavePanel::canCreateDirectories() const { return d_->canCreate; }
void SavePanel::setCanCreateDirectories(bool on) { d_->canCreate = on; }
bool SavePanel::savesFolder() const { return d_->savesFolder; }
void SavePanel::setSavesFolder(bool on) { d_->savesFolder = on; }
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
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A type identifier has a dot inside it; anything else is an extension.
bool isTypeIdentifier(const std::string& t) { return t.find('.') != std::string::npos && t.front() != '.'; }

}  // namespace

// An out of range index gives an empty list, which callers treat like a type without extensions.
// Results are lower case, lose one leading dot and hold no duplicates, in the order found: ".PNG"
// has its dot at the front, so it is not an identifier and gives just "png".
std::vector<std::string> SavePanel::extensionsOfFileTypeAtIndex(std::size_t index) const {
    std::vector<std::string> out;
    if (index >= d_->types.size()) return out;
    const std::string& t = d_->types[index];
    auto add = [&](std::string e) {
        e = lower(std::move(e));
        if (!e.empty() && e.front() == '.') e.erase(0, 1);
        if (!e.empty() && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    };
    if (isTypeIdentifier(t)) {
        for (auto& e : fnd::extensionsForType(t)) add(e);
    } else {
        add(t);
    }
    return out;
}

std::string SavePanel::titleOfFileTypeAtIndex(std::size_t index) const {
    if (index >= d_->types.size()) return {};
    const std::string& t = d_->types[index];
    const auto exts = extensionsOfFileTypeAtIndex(index);
    // A bare extension is looked up through the type it stands for, so it can show that type's
    // description too.
    std::string identifier = isTypeIdentifier(t) ? t : exts.empty() ? std::string() : fnd::typeForExtension(exts.front());
    std::string description;
    fnd::FileType type;
    if (!identifier.empty() && fnd::fileTypeWithIdentifier(identifier, type)) description = type.description;
    // Without a description the name is made from the preferred extension, or from the entry
    // itself when it has none: an undescribed "dat" becomes "DAT file (*.dat)".
    if (description.empty()) {
        description = exts.empty() ? t : exts.front();
        for (char& c : description) c = char(std::toupper(static_cast<unsigned char>(c)));
        description += " file";
    }
    // Qt reads the patterns from the last parentheses.
    for (char& c : description)
        if (c == '(' || c == ')') c = ' ';
    std::string patterns;
    // Builds a space separated list such as "*.jpg *.jpeg", the form Qt expects between the
    // parentheses.
    for (const auto& e : exts) patterns += (patterns.empty() ? "*." : " *.") + e;
    return patterns.empty() ? description : description + " (" + patterns + ")";
}

// Tries an exact match first, then matches by type or by extension depending on what the key looks
// like. The first matching entry wins in each pass, and case and one leading dot of the key are
// ignored.
std::optional<std::size_t> SavePanel::indexOfFileType(const std::string& typeOrExtension) const {
    std::string key = lower(typeOrExtension);
    if (!key.empty() && key.front() == '.') key.erase(0, 1);
    // The exact pass covers all entries before any looser match: with the entries "public.jpeg"
    // and "jpeg", the key "jpeg" gives 1 even if entry 0 also holds that extension.
    for (std::size_t i = 0; i < d_->types.size(); ++i)
        if (lower(d_->types[i]) == key) return i;
    if (isTypeIdentifier(key)) {
        // An entry given by its extension stands for the type of that extension.
        for (std::size_t i = 0; i < d_->types.size(); ++i) {
            auto exts = extensionsOfFileTypeAtIndex(i);
            if (!exts.empty() && !isTypeIdentifier(d_->types[i]) && lower(fnd::typeForExtension(exts.front())) == key)
                return i;
        }
        return std::nullopt;
    }
    // The key is an extension here, so entries given as identifiers match through the extensions
    // of their type.
    for (std::size_t i = 0; i < d_->types.size(); ++i) {
        auto exts = extensionsOfFileTypeAtIndex(i);
        if (std::find(exts.begin(), exts.end(), key) != exts.end()) return i;
    }
    return std::nullopt;
}

std::size_t SavePanel::selectedFileTypeIndex() const { return d_->selectedType; }
std::size_t SavePanel::chosenFileTypeIndex() const { return d_->chosenType; }

void SavePanel::selectFileTypeAtIndex(std::size_t index) {
    if (index >= d_->types.size()) return;
    // The selection is stored before the name is looked at, so it holds even when one of the
    // returns below leaves the name alone.
    d_->selectedType = index;
    // A name whose extension stands for one of the entries takes the new entry's.
    const std::string ext = fnd::pathExtension(d_->name);
    const auto exts = extensionsOfFileTypeAtIndex(index);
    // Nothing to swap without an extension on both sides. The size test keeps a name that is only
    // a dot and an extension, such as ".png", from being treated as a name with an extension.
    if (ext.empty() || exts.empty() || d_->name.size() <= ext.size() + 1) return;
    // An ending no entry knows, as in "notes.v2", is taken as part of the name and stays.
    if (!indexOfFileType(ext)) return;
    // Any extension of the new entry will do, not just the preferred one: "a.jpeg" stays when the
    // entry holds both jpg and jpeg.
    const auto own = std::find(exts.begin(), exts.end(), lower(ext));
    if (own != exts.end()) return;
    // Only the extension is cut and its dot stays: "a.png" shrinks to "a." and then becomes
    // "a.jpg".
    d_->name.resize(d_->name.size() - ext.size());
    d_->name += exts.front();
}

// The union over all entries, normalized as in extensionsOfFileTypeAtIndex. An empty result means
// that no extension is enforced on a saved name.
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

// Decides by the extension alone and does not look at the disk, so the caller must know that path
// is a folder. A folder without an extension is always browsed.
bool SavePanel::opensFolderAsDocument(const std::string& path) const {
    const std::string ext = lower(fnd::pathExtension(path));
    if (ext.empty()) return false;
    const auto extensions = allowedExtensions();
    const bool allowed = std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
    // One extension can stand for several types, and a single qualifying type is enough. A package
    // type qualifies when the panel allows the extension or the application declares the type;
    // another folder type needs the panel to allow it.
    for (const auto& type : fnd::typesForExtension(ext)) {
        if (fnd::typeConformsTo(type, fnd::TypePackage) && (allowed || fnd::isTypeDeclaredByApplication(type))) return true;
        // A folder type the panel was asked to open (an import reads it, as
        // frameworks) is a document too; plain folders are not.
        if (allowed && fnd::typeConformsTo(type, fnd::TypeDirectory) && type != fnd::TypeDirectory) return true;
    }
    return false;
}

namespace {

// The chosen save path with the extension of its entry of the type pop-up;
// sets the entry the answer stands for.
std::string withAllowedExtension(const SavePanel& panel, SavePanel::Impl& d, std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Assume the selected entry; only a typed extension that belongs to another entry changes this
    // below.
    d.chosenType = d.selectedType;
    if (panel.allowedExtensions().empty()) return path;
    const std::string ext = lower(fnd::pathExtension(path));
    const std::optional<std::size_t> owner = ext.empty() ? std::nullopt : panel.indexOfFileType(ext);
    const auto selected = panel.extensionsOfFileTypeAtIndex(d.selectedType);
    // The comparison uses the lowered extension but the path goes back as typed, so "a.PNG" keeps
    // its capitals.
    if (std::find(selected.begin(), selected.end(), ext) != selected.end() && !ext.empty()) return path;
    // The typed extension outranks a selection the user did not make in this run: with png
    // selected and jpg as entry 1, "a.jpg" is kept and chosenType becomes 1.
    if (owner && !d.typePickedThisRun) {
        d.chosenType = *owner;
        return path;
    }
    // With other types allowed, an extension that no entry holds is the user's own choice and
    // stays.
    if (panel.allowsOtherFileTypes() && !owner) return path;
    if (selected.empty()) return path;
    // Only an extension known to the entries is replaced. With png picked, "a.jpg" is cut to "a"
    // and becomes "a.png", while "a.txt" loses nothing and becomes "a.txt.png".
    if (owner) path.resize(path.size() - ext.size() - 1);
    return path + "." + selected.front();
}

// Stores the paths of an accepted run. An open panel's paths are kept as they are; a save panel
// uses the first one, gives it an extension, and remembers its name and folder as the starting
// point of the next run. Empty paths leave urls empty, which the callers report as Cancel.
void takeAnswer(SavePanel::Impl& d, const SavePanel& panel, std::vector<std::string> paths) {
    d.urls.clear();
    if (d.open) {
        d.urls = std::move(paths);
        // A responder may return more paths than a single selection panel permits; the first one
        // counts.
        if (!d.multiple && d.urls.size() > 1) d.urls.resize(1);
        return;
    }
    d.typedURL.clear();
    if (paths.empty()) return;
    // Must be taken before withAllowedExtension, whose result can differ from what was typed.
    d.typedURL = paths.front();
    std::string p = withAllowedExtension(panel, d, paths.front());
    // "/docs/a.png" gives the name "a.png" and the directory "/docs". A path without a slash is
    // all name and leaves the directory as it was.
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
        // The outer optional is engaged and the inner one empty: a responder was there and
        // cancelled. Returning std::nullopt here would read as no responder at all.
        if (!r) return std::optional<std::vector<std::string>>();
        return std::optional<std::vector<std::string>>(std::vector<std::string>{*r});
    }
    return std::nullopt;
}

// The combined entry, when the panel has one, then one name filter per entry
// of the type pop-up (two types that show the same are one filter; in an
// open panel, types of the same name are one filter with all their files),
// then "All files" when other types are allowed.
QStringList nameFilters(const SavePanel& panel) {
    // patterns collects every entry's patterns for the combined filter. names and patternsOfName
    // run in parallel, one element per distinct name, and are filled only for an open panel.
    QStringList filters, patterns, names;
    std::vector<QStringList> patternsOfName;
    for (std::size_t i = 0; i < panel.allowedFileTypes().size(); ++i) {
        const auto exts = panel.extensionsOfFileTypeAtIndex(i);
        // A type without extensions has no pattern to filter by. Skipping it means a filter's
        // position need not equal its entry's index, so entryOfFilter compares titles instead.
        if (exts.empty()) continue;
        QStringList own;
        for (const auto& e : exts) {
            const QString p = QStringLiteral("*.") + QString::fromStdString(e);
            own << p;
            if (!patterns.contains(p)) patterns << p;
        }
        const QString title = QString::fromStdString(panel.titleOfFileTypeAtIndex(i));
        if (!panel.isOpenPanel()) {
            if (!filters.contains(title)) filters << title;
            continue;
        }
        // The description's own parentheses were blanked when the title was made, so the last " ("
        // is the one that opens the patterns.
        const QString name = title.left(title.lastIndexOf(QStringLiteral(" (")));
        const auto at = names.indexOf(name);
        // The first entry of a name founds its group and later ones add to it: two types called
        // "Image" with png and jpg end up as "Image (*.png *.jpg)".
        if (at < 0) {
            names << name;
            patternsOfName.push_back(own);
            continue;
        }
        for (const QString& p : own)
            if (!patternsOfName[std::size_t(at)].contains(p)) patternsOfName[std::size_t(at)] << p;
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        filters << names[i] + QStringLiteral(" (") + patternsOfName[std::size_t(i)].join(QLatin1Char(' ')) + QStringLiteral(")");
    // Parentheses in the caller's title are blanked, because Qt would otherwise be able to take
    // them for the pattern list.
    if (!filters.isEmpty() && !panel.combinedEntryTitle().empty()) {
        QString title = QString::fromStdString(panel.combinedEntryTitle());
        title.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
        filters.prepend(title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    }
    // Added only beside other filters; without any, the dialog is not restricted in the first
    // place.
    if (!filters.isEmpty() && panel.allowsOtherFileTypes()) filters << QStringLiteral("All files (*)");
    return filters;
}

// The entry of the type pop-up a name filter stands for.
std::optional<std::size_t> entryOfFilter(const SavePanel& panel, const QString& filter) {
    for (std::size_t i = 0; i < panel.allowedFileTypes().size(); ++i)
        if (QString::fromStdString(panel.titleOfFileTypeAtIndex(i)) == filter) return i;
    // The combined entry and "All files" stand for no single type, so callers then leave the
    // selection as it is.
    return std::nullopt;
}

// Finds the line edit by the object name Qt gives it in its own widget dialog, so it depends on
// DontUseNativeDialog being set. Callers check for null.
QLineEdit* nameField(QFileDialog* dlg) { return dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// The name the field starts with: the panel's name with the selected entry's extension.
std::string initialName(const SavePanel& panel) {
    std::string name = panel.nameFieldStringValue();
    const auto exts = panel.extensionsOfFileTypeAtIndex(panel.selectedFileTypeIndex());
    // "Report" becomes "Report.png" for a png entry. An empty name stays empty rather than turning
    // into ".png", and a name that has an extension keeps it.
    if (!exts.empty() && !name.empty() && fnd::pathExtension(name).empty()) name += "." + exts.front();
    return name;
}

}  // namespace

// The shared state of a panel, and a panel over it: the dialog's handlers keep
// the state, not the caller's panel object (which may be gone meanwhile).
struct SavePanelAccess {
    static std::shared_ptr<SavePanel::Impl> impl(const SavePanel& panel) { return panel.d_; }
    static std::unique_ptr<SavePanel> handle(std::shared_ptr<SavePanel::Impl> d) {
        // The class has to agree with d->open, since some functions ask the panel's isOpenPanel()
        // and others read the flag.
        if (d->open) return std::unique_ptr<SavePanel>(new OpenPanel(std::move(d)));
        return std::unique_ptr<SavePanel>(new SavePanel(std::move(d)));
    }
};

namespace {

// Qt's dialog enters a folder whose name is typed; a panel that saves a
// folder takes it as the answer, once the user agrees to replace it.
class FolderSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        QLineEdit* field = nameField(this);
        const QString typed = field ? field->text().trimmed() : QString();
        const QFileInfo info(directory(), typed);
        if (typed.isEmpty() || !info.isDir()) return QFileDialog::accept();
        const QString question = QString::fromStdString(
            fnd::localizedString("A folder named \"%@\" already exists. Do you want to replace it?"));
        QString text = question;
        text.replace(QStringLiteral("%@"), info.fileName());
        if (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel,
                                  QMessageBox::Cancel) != QMessageBox::Yes)
            return;
        setProperty("zdChosenPackage", info.absoluteFilePath());
        QDialog::accept();
    }
};

// The dialog's icons as Qt gives them, and a file's kind (the list's Type
// column) from its name alone. Qt's own provider reads the start of every
// file the dialog lists to tell its kind, on the main thread as each batch
// of the listing arrives: in a folder of thousands of files the panel falls
// behind the keys typed into it, Return among them.
class KindByNameIconProvider : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType kind = mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        if (kind.isDefault()) {
            // A name the desktop's types do not know: the program's own table
            // may (its drawings, where the program is not installed).
            fnd::FileType own;
            const std::string type = fnd::typeForExtensionPreferringNative(info.suffix().toStdString());
            if (!type.empty() && fnd::fileTypeWithIdentifier(type, own) && !own.description.empty())
                return QString::fromStdString(own.description);
        }
        // A kind's description is looked up in the user's language each time it is asked.
        const std::lock_guard<std::mutex> hold(lock_);
        auto known = descriptions_.constFind(kind.name());
        if (known == descriptions_.constEnd())
            known = descriptions_.insert(kind.name(), kind.comment().isEmpty() ? kind.name() : kind.comment());
        return *known;
    }

private:
    QMimeDatabase mimes_;
    mutable std::mutex lock_;  // Qt's listing may ask from its own thread
    mutable QHash<QString, QString> descriptions_;
};

QAbstractFileIconProvider* panelIconProvider() {
    static auto* provider = new KindByNameIconProvider;  // shared by every panel, lives for the process
    return provider;
}

// The popups shown over the dialog (the name field's completion list) go
// with it once it has answered: Qt leaves the completion list up, holding
// the keyboard, until another window shows, and the keys typed meanwhile
// would go to it. Its release reaches the X server at once, not after the
// work the answer starts.
class PopupsGoWithDialog : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* event) override {
        if (event->type() != QEvent::Hide || obj != parent()) return false;
        // A popup takes all input while it shows: one up now is the dialog's.
        bool closed = false;
        for (int i = 0; i < 8; ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) break;
            popup->close();
            closed = true;
        }
        if (closed) x11::sendRequests();
        return false;
    }
};

QFileDialog* makeDialog(const SavePanel& panel, const SavePanel::Impl& d, QWidget* parent) {
    auto* dlg = d.savesFolder && !d.open ? new FolderSaveDialog(parent) : new QFileDialog(parent);
    dlg->installEventFilter(new PopupsGoWithDialog(dlg));
    dlg->setIconProvider(panelIconProvider());
    dialogs::keepAboveFloatingPanels(dlg);
    // Qt's own dialog: it can hold the accessory view, and its type pop-up is the name filters.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    // Its pop-ups go by the labels before them, for a screen reader (their
    // lists too): Qt does not make the labels their buddies.
    for (const auto& [label, combo] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}})
        if (auto* l = dlg->findChild<QLabel*>(QLatin1String(label)); l && !l->buddy())
            if (auto* c = dlg->findChild<QComboBox*>(QLatin1String(combo))) l->setBuddy(c);
    dlg->setWindowTitle(QString::fromStdString(!d.title.empty() ? d.title
                                               : fnd::localizedString(d.open ? "Open" : "Save")));
    if (!d.message.empty()) dlg->setLabelText(QFileDialog::LookIn, QString::fromStdString(d.message));
    if (!d.prompt.empty()) dlg->setLabelText(QFileDialog::Accept, QString::fromStdString(d.prompt));
    if (!d.nameLabel.empty()) dlg->setLabelText(QFileDialog::FileName, QString::fromStdString(d.nameLabel));
    if (!d.directory.empty()) dlg->setDirectory(QString::fromStdString(d.directory));
    const QStringList filters = nameFilters(panel);
    if (!filters.isEmpty()) {
        dlg->setNameFilters(filters);
        if (!panel.combinedEntryTitle().empty()) dlg->selectNameFilter(filters.front());
        else {
            QString pick = QString::fromStdString(panel.titleOfFileTypeAtIndex(d.selectedType));
            // An open panel's entry may stand in a filter with others of its name.
            const QString name = pick.left(pick.lastIndexOf(QStringLiteral(" (")));
            for (const QString& f : filters)
                if (panel.isOpenPanel() && f.startsWith(name + QStringLiteral(" ("))) {
                    pick = f;
                    break;
                }
            dlg->selectNameFilter(pick);
        }
    }
    if (d.open) {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        if (d.chooseDirectories && !d.chooseFiles) dlg->setFileMode(QFileDialog::Directory);
        else dlg->setFileMode(d.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (d.chooseFiles) {
            // A folder whose extension names a package type the application
            // declares, or an allowed package or folder type, is a document: entering it (a double
            // click, or its path typed) opens it. The dialog's file model changes
            // its root for both.
            std::shared_ptr<SavePanel::Impl> shared = SavePanelAccess::impl(panel);
            auto* files = dlg->findChild<QFileSystemModel*>();
            if (files) QObject::connect(files, &QFileSystemModel::rootPathChanged, dlg, [dlg, shared](const QString& dir) {
                std::string path = dir.toStdString();
                if (!SavePanelAccess::handle(shared)->opensFolderAsDocument(path)) return;
                while (path.size() > 1 && path.back() == '/') path.pop_back();
                dlg->setProperty("zdChosenPackage", QString::fromStdString(path));
                // The next Open starts beside the package, not inside it.
                dlg->setDirectory(QString::fromStdString(std::filesystem::path(path).parent_path().string()));
                static_cast<QDialog*>(dlg)->done(QDialog::Accepted);
            });
        }
    } else {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        const auto exts = panel.extensionsOfFileTypeAtIndex(d.selectedType);
        if (!exts.empty()) dlg->setDefaultSuffix(QString::fromStdString(exts.front()));
        dlg->selectFile(QString::fromStdString(initialName(panel)));
        if (!d.canCreate) dlg->setOption(QFileDialog::ReadOnly, true);
        // Picking a type changes the name's extension and the suffix added to a bare name.
        std::shared_ptr<SavePanel::Impl> shared = SavePanelAccess::impl(panel);
        QObject::connect(dlg, &QFileDialog::filterSelected, dlg, [dlg, shared](const QString& filter) {
            std::unique_ptr<SavePanel> p = SavePanelAccess::handle(shared);
            auto entry = entryOfFilter(*p, filter);
            if (!entry) return;
            SavePanel::Impl& impl = p->impl();
            impl.typePickedThisRun = true;
            QLineEdit* field = nameField(dlg);
            if (field) impl.name = field->text().toStdString();
            p->selectFileTypeAtIndex(*entry);
            if (field) field->setText(QString::fromStdString(impl.name));
            const auto exts = p->extensionsOfFileTypeAtIndex(*entry);
            dlg->setDefaultSuffix(exts.empty() ? QString() : QString::fromStdString(exts.front()));
        });
    }
    if (d.accessory) {
        if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
            auto* host = static_cast<QWidget*>(dialogs::hostViewControls(*d.accessory, dlg));
            grid->addWidget(host, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    return dlg;
}

// The entry of the type pop-up shown when the dialog was accepted.
void takeFilter(SavePanel& panel, QFileDialog* dlg) {
    auto entry = entryOfFilter(panel, dlg->selectedNameFilter());
    // An unchanged entry is not a pick, so a typed extension may still choose its own entry. A
    // save panel's filterSelected handler has usually stored the entry already; an open panel has
    // no such handler, and its selection is recorded here.
    if (entry && *entry != panel.impl().selectedType) {
        panel.impl().typePickedThisRun = true;
        panel.impl().selectedType = *entry;
    }
}

std::vector<std::string> selected(QFileDialog* dlg) {
    // A document package the user opened (entered) is the answer itself.
    if (QVariant package = dlg->property("zdChosenPackage"); package.isValid()) return {package.toString().toStdString()};
    std::vector<std::string> out;
    for (const QString& f : dlg->selectedFiles()) out.push_back(f.toStdString());
    return out;
}

// Runs the panel without a dialog. A responder's answer goes through takeAnswer just like one from
// the screen, so extensions are handled the same way.
ModalResponse answerHeadless(SavePanel& panel) {
    auto& d = panel.impl();
    // Cleared before the responder is called, so that a pick it makes through
    // chooseSavePanelFileType still counts when the answer is taken.
    d.typePickedThisRun = false;
    auto answer = hookAnswer(panel);
    // No responder, but dialogs are forbidden: report the panel and cancel instead of waiting for
    // a user.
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

// How long a closed dialog waits at most for the window opened from it.
constexpr double kClosedDialogWait = 2.0;

// Drops what reaches a closed dialog's folder listing from then on: the
// batches its reader thread still sends, and its timers (a sort, a re-read
// of a folder that changed).
class ListingStopper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::MetaCall || event->type() == QEvent::Timer;
    }
};

// A dialog a modal run closed is freed once the window its answer opened
// has put its first pixels on the screen: freeing the listing of the
// folders it went through takes some tens of milliseconds for a large
// folder (and writes Qt's settings), work that would otherwise come between
// the answer and the opened window. Freed in the next turn when no window waits for its first
// paint, and after kClosedDialogWait whatever happens; at the latest as the
// application terminates (a Quit before the window's first paint), so that
// neither the dialog nor its listing's thread outlives the run. Its listing
// stops at once: nothing it reads from then on is taken in.
void freeClosedDialog(QFileDialog* dlg) {
    for (auto* model : dlg->findChildren<QFileSystemModel*>()) {
        model->setOption(QFileSystemModel::DontWatchForChanges, true);
        model->installEventFilter(new ListingStopper(model));
    }
    const QPointer<QFileDialog> closed(dlg);
    // The termination's observer, by an identity of this dialog's own.
    auto owner = std::make_shared<char>();
    auto free = [closed, owner] {
        fnd::NotificationCenter::defaultCenter().removeObserver(owner.get());
        delete closed.data();
    };
    fnd::NotificationCenter::defaultCenter().addObserver(owner.get(), ApplicationWillTerminateNotification, nullptr,
                                                         [free](const fnd::Notification&) { free(); });
    fnd::RunLoop::main().performOnNextTurn([free] {
        for (Window* w : Application::shared().orderedWindows())
            if (!w->hasPutDisplayOnScreen()) {
                w->performAfterDisplayIsOnScreen(free);
                fnd::RunLoop::main().scheduleTimer(kClosedDialogWait, false, [free](fnd::Timer&) { free(); });
                return;
            }
        free();
    });
}

// A responder for this kind of panel is enough by itself; without one, the ban on dialogs leads to
// the same path and ends in a reported Cancel.
bool answeredHeadless(const SavePanel& panel) {
    return (panel.isOpenPanel() ? bool(dialogs::openPanelResponder()) : bool(dialogs::savePanelResponder())) ||
           dialogs::mustNotShowDialogs();
}

}  // namespace

ModalResponse SavePanel::runModal() {
    if (answeredHeadless(*this)) return answerHeadless(*this);
    QWidget* parent = nullptr;
    if (Window* key = Application::shared().keyWindow()) parent = static_cast<QWidget*>(key->nativeWindow());
    d_->typePickedThisRun = false;
    QFileDialog* dlg = makeDialog(*this, *d_, parent);
    ModalResponse r = ModalResponseCancel;
    detail::ModalSessionScope session;
    if (dlg->exec() == QDialog::Accepted) {
        takeFilter(*this, dlg);
        takeAnswer(*d_, *this, selected(dlg));
        if (!d_->urls.empty()) r = ModalResponseOK;
    } else {
        d_->urls.clear();
    }
    freeClosedDialog(dlg);
    return r;
}

void SavePanel::beginSheetModalForWindow(Window* window, std::function<void(ModalResponse)> completion) {
    // This copy of the shared_ptr keeps the state alive in the lambdas below, even if the caller
    // drops the panel right after the call.
    auto d = d_;
    if (answeredHeadless(*this) || !window) {
        // Answered in a later turn, as a sheet would be.
        dialogs::later([d, completion] {
            std::unique_ptr<SavePanel> handle(d->open ? static_cast<SavePanel*>(new OpenPanel(d)) : new SavePanel(d));
            // runModal repeats the headless check, so this one path serves both a responder's
            // answer and a panel without a window.
            ModalResponse r = handle->runModal();
            if (completion) completion(r);
        });
        return;
    }
    auto* parent = static_cast<QWidget*>(window->nativeWindow());
    d_->typePickedThisRun = false;
    QFileDialog* dlg = makeDialog(*this, *d_, parent);
    dlg->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dlg, &QFileDialog::finished, dlg, [dlg, d, completion](int result) {
        ModalResponse r = ModalResponseCancel;
        std::unique_ptr<SavePanel> handle(d->open ? static_cast<SavePanel*>(new OpenPanel(d)) : new SavePanel(d));
        if (result == QDialog::Accepted) {
            takeFilter(*handle, dlg);
            takeAnswer(*d, *handle, selected(dlg));
            if (!d->urls.empty()) r = ModalResponseOK;
        } else {
            d->urls.clear();
        }
        // Not freed later as a modal run's dialog is: the completion may run
        // a modal loop of its own while this dialog's close is under way.
        dlg->deleteLater();
        if (completion) completion(r);
    });
    // Returns at once; the answer arrives through the finished handler.
    dlg->open();
}

}  // namespace kit

namespace kit::testing {

// Reads the filters from a dialog that is built but not shown. The cast is needed because the
// probe resets the pick flag in the shared state.
PanelFileFilters panelFileFilters(const SavePanel& panel) {
    const auto probe = dialogs::probeSaveDialog(const_cast<SavePanel&>(panel), std::nullopt);
    return {probe.typeEntries, probe.selectedTypeEntry};
}

namespace {
QPointer<QFileDialog>& chosenFileDialog() {
    static QPointer<QFileDialog> chosen;
    return chosen;
}
int entriesListed(QFileDialog* dlg, const std::string& folder) {
    auto* model = dlg ? dlg->findChild<QFileSystemModel*>() : nullptr;
    return model ? model->rowCount(model->index(QString::fromStdString(folder))) : -1;
}
}  // namespace

bool chooseInShownFileDialog(const std::string& folder, int entries, const std::string& file) {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible() || entriesListed(dlg, folder) < entries) return false;
    chosenFileDialog() = dlg;
    // Typed into the name field, as the user does.
    if (QLineEdit* field = nameField(dlg)) field->setText(QString::fromStdString(file));
    QMetaObject::invokeMethod(dlg, "accept");
    return true;
}

ShownFileDialog shownFileDialog(const std::string& folder) {
    ShownFileDialog state;
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return state;
    state.shown = true;
    state.entries = entriesListed(dlg, folder);
    state.active = QApplication::activeWindow() == dlg;
    state.popupShows = QApplication::activePopupWidget() != nullptr;
    return state;
}

bool setShownFileDialogName(const std::string& name) {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QLineEdit* field = dlg && dlg->isVisible() ? nameField(dlg) : nullptr;
    if (!field) return false;
    field->setText(QString::fromStdString(name));
    return true;
}

bool chosenFileDialogExists() { return !chosenFileDialog().isNull(); }

int chosenFileDialogEntries(const std::string& folder) { return entriesListed(chosenFileDialog().data(), folder); }

// Acts as the user picking a type. It belongs inside a responder, because a run clears the pick
// flag before it calls one. Returns false and changes nothing when no entry matches.
bool chooseSavePanelFileType(const SavePanel& panel, const std::string& typeOrExtension) {
    auto entry = panel.indexOfFileType(typeOrExtension);
    if (!entry) return false;
    panel.impl().typePickedThisRun = true;
    const_cast<SavePanel&>(panel).selectFileTypeAtIndex(*entry);
    return true;
}

}  // namespace kit::testing

namespace kit::dialogs {

SaveDialogProbe probeSaveDialog(SavePanel& panel, std::optional<std::size_t> pickEntry,
                                const std::vector<std::string>& kindsOf) {
    qtbridge::ensureQtApplication();
    SaveDialogProbe probe;
    panel.impl().typePickedThisRun = false;
    std::unique_ptr<QFileDialog> dlg(makeDialog(panel, panel.impl(), nullptr));
    if (pickEntry) {
        // As the user does: the pop-up's entry is activated.
        if (auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            combo && int(*pickEntry) < combo->count()) {
            combo->setCurrentIndex(int(*pickEntry));
            emit combo->activated(int(*pickEntry));
            emit combo->textActivated(combo->itemText(int(*pickEntry)));
        }
    }
    probe.title = dlg->windowTitle().toStdString();
    probe.nameFieldLabel = dlg->labelText(QFileDialog::FileName).toStdString();
    for (const QString& f : dlg->nameFilters()) probe.typeEntries.push_back(f.toStdString());
    probe.selectedTypeEntry = dlg->selectedNameFilter().toStdString();
    if (QLineEdit* field = nameField(dlg.get())) probe.nameField = field->text().toStdString();
    probe.defaultSuffix = dlg->defaultSuffix().toStdString();
    probe.nativeDialog = !dlg->testOption(QFileDialog::DontUseNativeDialog);
    probe.showsAccessory = dlg->findChild<QWidget*>(QStringLiteral("accessoryView")) != nullptr;
    if (auto* provider = dlg->iconProvider())
        for (const std::string& path : kindsOf) probe.kinds.push_back(provider->type(QFileInfo(QString::fromStdString(path))).toStdString());
    return probe;
}

}  // namespace kit::dialogs
