/*
 * Turns a provider's pages into a PDF and hands it to the `lp` program, or leaves it at a path the
 * user picked. run() drives the sequence: the panel's answer is stored in info_, the page range is
 * checked, the PDF is drawn into a temporary file, and that file is renamed into place or
 * submitted and then deleted. Since submitArguments and the drawing code read only info_ and the
 * job title, the answer must be stored before they run. Failures travel back as fnd::Status
 * values. Two process-wide hooks, set through kit::testing, can replace the panel and the
 * submission.
 */
#include "kit/PrintOperation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/Strings.h"
#include "kit/DialogSupport.h"
#include "kit/ModalSessionTime.h"
#include "kit/QtBridge.h"

// Passed to posix_spawnp so that the print command runs with this process's environment; POSIX
// leaves the declaration to the program.
extern char** environ;

namespace kit {

namespace {

// Holds the replacement for the print panel. The static lives inside the function, so it is
// constructed on first use, whatever the order of static initialisation elsewhere. An empty
// function means the real dialog is used.
std::function<std::optional<PrintPanelChoice>(const PrintOperation&)>& panelResponder() {
    static std::function<std::optional<PrintPanelChoice>(const PrintOperation&)> f;
    return f;
}

// Holds the replacement for running the print command, built on first use like panelResponder().
// run() tests it for emptiness to choose between it and spawnAndWait.
std::function<fnd::Status(const std::vector<std::string>&, const fnd::Bytes&)>& submitter() {
    static std::function<fnd::Status(const std::vector<std::string>&, const fnd::Bytes&)> f;
    return f;
}

constexpr const char* PrintErrorDomain = "PrintErrorDomain";

// Codes used here: 1 the print command was not found, 2 it could not be started for another
// reason, 3 it ran but failed, 4 the range holds no page.
fnd::Error printError(long code, const std::string& description, const std::string& reason = {}) {
    return fnd::Error(PrintErrorDomain, code, description, reason);
}

// The names of the CUPS destinations, for the panel's choices.
QStringList printerNames() {
    QProcess p;
    p.start("lpstat", {"-e"});
    // The wait is false after three seconds and also when lpstat cannot be started, so a system
    // without it yields an empty list. After the kill, the second wait lets the process end before
    // the QProcess is destroyed.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The system's default destination ("system default destination: NAME"), if any.
QString defaultPrinterName() {
    QProcess p;
    p.start("lpstat", {"-d"});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const int colon = out.lastIndexOf(':');
    // Takes what follows the last colon: "system default destination: office" gives "office".
    // Output without a colon, including none at all, gives an empty name.
    return colon < 0 || out.startsWith("no system default") ? QString() : out.mid(colon + 1).trimmed();
}

std::optional<PrintPanelChoice> runPrintPanel(const PrintOperation& op) {
    // The replacement is asked before anything touches Qt, so it works without an application
    // object. Where dialogs are not allowed, the panel counts as cancelled.
    if (panelResponder()) return panelResponder()(op);
    if (dialogs::mustNotShowDialogs()) {
        dialogs::reportUnanswered("print panel", "Print");
        return std::nullopt;
    }
    qtbridge::ensureQtApplication();
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(fnd::localizedString("Print")));
    auto* form = new QFormLayout(&dialog);
    auto* printers = new QComboBox(&dialog);
    printers->setEditable(true);
    // The empty entry stands for the default printer. It is always present, so a count of 1
    // further down means that lpstat named no printers.
    printers->addItem(QString());
    printers->addItems(printerNames());
    // No printer chosen yet: the system's default shows (printing to it is
    // what the empty choice does anyway).
    QString current = QString::fromStdString(op.printInfo().printer());
    if (current.isEmpty()) current = defaultPrinterName();
    // The box is editable, so a stored printer name shows even when lpstat did not list it.
    printers->setCurrentText(current);
    auto* copies = new QSpinBox(&dialog);
    copies->setRange(1, 999);
    copies->setValue(op.printInfo().copies());
    form->addRow(QString::fromStdString(fnd::localizedString("Printer:")), printers);
    form->addRow(QString::fromStdString(fnd::localizedString("Copies:")), copies);

    // Pages: all, or from-to.
    const PrintInfo& info = op.printInfo();
    // At least 1, so that the spin boxes get a valid range even when the provider has no pages;
    // run() still turns such a job down afterwards.
    const int count = std::max(1, op.provider().numberOfPages(info));
    auto* all = new QRadioButton(QString::fromStdString(fnd::localizedString("All")), &dialog);
    auto* range = new QRadioButton(QString::fromStdString(fnd::localizedString("From:")), &dialog);
    auto* from = new QSpinBox(&dialog);
    auto* to = new QSpinBox(&dialog);
    from->setRange(1, count);
    to->setRange(1, count);
    from->setValue(std::min(count, info.firstPage()));
    // The stored range is clamped to the document: with 10 pages and a range of 4 to 20 the fields
    // show 4 and 10. When every page prints, the last page shows instead of the very large number
    // lastPage() gives.
    to->setValue(info.printsAllPages() ? count : std::min(count, info.lastPage()));
    (info.printsAllPages() ? all : range)->setChecked(true);
    auto* group = new QButtonGroup(&dialog);
    group->addButton(all);
    group->addButton(range);
    auto* pages = new QWidget(&dialog);
    auto* row = new QHBoxLayout(pages);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(all);
    row->addWidget(range);
    row->addWidget(from);
    row->addWidget(new QLabel(QString::fromStdString(fnd::localizedString("to:")), &dialog));
    row->addWidget(to);
    auto enable = [all, from, to] {
        from->setEnabled(!all->isChecked());
        to->setEnabled(!all->isChecked());
    };
    enable();
    QObject::connect(all, &QRadioButton::toggled, &dialog, enable);
    // Typing in a field picks the range.
    QObject::connect(from, &QSpinBox::valueChanged, &dialog, [to](int v) {
        if (to->value() < v) to->setValue(v);
    });
    QObject::connect(to, &QSpinBox::valueChanged, &dialog, [from](int v) {
        if (from->value() > v) from->setValue(v);
    });
    form->addRow(QString::fromStdString(fnd::localizedString("Pages:")), pages);

    // Print to File: a PDF at a chosen path instead of a printer.
    auto* toFile = new QCheckBox(QString::fromStdString(fnd::localizedString("Print to File")), &dialog);
    auto* filePath = new QLineEdit(&dialog);
    auto* choose = new QPushButton(QString::fromStdString(fnd::localizedString("Choose\u2026")), &dialog);
    const std::string saved = op.printInfo().dictionary()[PrintInfo::SavingPathKey].stringValue();
    filePath->setText(saved.empty() ? QDir::home().filePath(QStringLiteral("Print.pdf")) : QString::fromStdString(saved));
    // With no printer set up (no CUPS), the file is the destination that works.
    toFile->setChecked(!saved.empty() || printers->count() <= 1);
    filePath->setMinimumWidth(240);
    auto* fileRow = new QWidget(&dialog);
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(toFile);
    fileLayout->addWidget(filePath, 1);
    fileLayout->addWidget(choose);
    // File and printer exclude each other: the printer box is disabled while the file box is
    // ticked. Called once by hand below, because connecting the signal does not apply the initial
    // state.
    auto enableFile = [toFile, filePath, choose, printers] {
        filePath->setEnabled(toFile->isChecked());
        choose->setEnabled(toFile->isChecked());
        printers->setEnabled(!toFile->isChecked());
    };
    enableFile();
    QObject::connect(toFile, &QCheckBox::toggled, &dialog, enableFile);
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&dialog, filePath] {
        QString chosen = QFileDialog::getSaveFileName(&dialog, QString::fromStdString(fnd::localizedString("Print to File")),
                                                      filePath->text(), QStringLiteral("PDF (*.pdf)"));
        if (!chosen.isEmpty()) filePath->setText(chosen);
    });
    form->addRow(QString(), fileRow);
    // The parts no row label names, named for screen readers as their neighbours read.
    auto spoken = [](const char* key) {
        QString t = QString::fromStdString(fnd::localizedString(key)).trimmed();
        while (t.endsWith(':')) t.chop(1);
        return t;
    };
    printers->lineEdit()->setAccessibleName(spoken("Printer:"));
    from->setAccessibleName(spoken("From:"));
    to->setAccessibleName(spoken("to:"));
    filePath->setAccessibleName(spoken("Print to File"));
    if (printers->count() <= 1) printers->setPlaceholderText(QString::fromStdString(fnd::localizedString("No printers")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    detail::ModalSessionScope session;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The page numbers are filled in even when all pages are chosen; run() then ignores them. An
    // empty outputFile is what sends the job to a printer.
    return PrintPanelChoice{printers->currentText().trimmed().toStdString(), copies->value(), all->isChecked(),
                            from->value(), to->value(),
                            toFile->isChecked() ? filePath->text().trimmed().toStdString() : std::string()};
}

// Reads the whole file unchanged, in binary mode, as it serves for PDFs as well as text. A file
// that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the submission's program without a shell and waits for it.
fnd::Status spawnAndWait(const std::vector<std::string>& args) {
    // The pointers borrow the strings in args, which outlive the spawn. The const_cast is needed
    // because posix_spawnp takes non-const pointers, and the closing null marks the end of the
    // list.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The program's error output is kept to explain a failure.
    char errPath[] = "/tmp/zd-print-err-XXXXXX";
    // When no temporary file can be made the command still runs: its error output goes wherever
    // this process's does, and a failure is explained by the exit status alone.
    const int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = 0;
    // Searches PATH for the program. The result is itself the error number, errno is not used,
    // which is why rc is compared with ENOENT and given to strerror.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (errFd >= 0) close(errFd);

    auto cleanup = [&] {
        if (errFd >= 0) std::remove(errPath);
    };
    if (rc != 0) {
        cleanup();
        if (rc == ENOENT)
            return printError(1, fnd::localizedString("The document could not be printed."),
                              fnd::localizedString("The print command \u201clp\u201d was not found. To print on a "
                                                   "printer, install CUPS (on Debian: apt install cups "
                                                   "cups-client); to make a PDF, choose Print to File."));
        return printError(2, fnd::localizedString("The document could not be printed."), std::strerror(rc));
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; without the retry, status would
    // be read before it was filled in.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string errText = errFd >= 0 ? readFile(errPath) : std::string();
    cleanup();
    while (!errText.empty() && (errText.back() == '\n' || errText.back() == '\r')) errText.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string reason = errText;
    // A program that failed silently is described by its exit status, or as stopped by a signal
    // when it did not exit by itself.
    if (reason.empty())
        reason = WIFEXITED(status) ? "lp exited with status " + std::to_string(WEXITSTATUS(status))
                                   : std::string("lp was stopped by a signal");
    return printError(3, fnd::localizedString("The document could not be printed."), reason);
}

// Declared early because pagesToPrint() uses it ahead of its definition; the reopened unnamed
// namespace below is the same one.
std::vector<int> pagesInRange(PrintPagesProvider& provider, const PrintInfo& info);

}  // namespace

// The provider must not be null, since the page and PDF methods dereference it directly. Sharing
// ownership keeps it alive as long as the operation.
PrintOperation::PrintOperation(std::shared_ptr<PrintPagesProvider> provider, PrintInfo info)
    : provider_(std::move(provider)), info_(std::move(info)) {}

std::vector<int> PrintOperation::pagesToPrint() const { return pagesInRange(*provider_, info_); }

namespace {

// Converts the range numbered from 1 to indexes from 0. With 10 pages, 3 to 20 gives 2 to 9, while
// 12 to 15 gives first 11 and last 9, so the loop adds nothing. A provider without pages makes
// last -1 and the list empty too.
std::vector<int> pagesInRange(PrintPagesProvider& provider, const PrintInfo& info) {
    const int count = provider.numberOfPages(info);
    std::vector<int> pages;
    const int first = info.firstPage() - 1;
    const int last = std::min(count, info.lastPage()) - 1;
    for (int i = first; i <= last; ++i) pages.push_back(i);
    return pages;
}

fnd::Status drawPages(PrintPagesProvider& provider, const PrintInfo& info, draw::PDFTarget& target) {
    for (int i : pagesInRange(provider, info)) {
        // The size is asked for each page, so one document can mix page sizes.
        draw::Context& context = target.beginPage(provider.pageSize(i, info));
        // Saving and restoring around drawPage undoes whatever the provider changes in the
        // graphics state before the page is ended.
        context.saveGState();
        provider.drawPage(i, context, info);
        context.restoreGState();
        target.endPage();
    }
    return target.finish();
}

}  // namespace

fnd::Result<fnd::Bytes> PrintOperation::pdfData() const {
    auto target = draw::PDFTarget::create(draw::OutputDestination::memory(), {}, true);
    if (!target) return target.error();
    if (fnd::Status s = drawPages(*provider_, info_, **target); !s) return s.error();
    // The data is read only after drawPages has finished the target successfully.
    return (*target)->data();
}

fnd::Status PrintOperation::writePDF(const std::string& path) const {
    auto target = draw::PDFTarget::create(draw::OutputDestination::file(path), {}, true);
    if (!target) return target.error();
    return drawPages(*provider_, info_, **target);
}

std::vector<std::string> PrintOperation::submitArguments(const std::string& file) const {
    // For printer "Office", 2 copies, title "Notes" and A4 paper the list is lp -d Office -n 2 -t
    // Notes -o media=A4 and the file. Each element reaches the program as one argument, so spaces
    // in a title or path need no quoting.
    std::vector<std::string> args{"lp"};
    const std::string printer = info_.printer();
    if (!printer.empty()) {
        args.push_back("-d");
        args.push_back(printer);
    }
    args.push_back("-n");
    args.push_back(std::to_string(info_.copies()));
    if (!jobTitle_.empty()) {
        args.push_back("-t");
        args.push_back(jobTitle_);
    }
    args.push_back("-o");
    args.push_back("media=" + info_.cupsMediaName());
    args.push_back(file);
    return args;
}

fnd::Status PrintOperation::run() {
    if (showsPrintPanel_) {
        std::optional<PrintPanelChoice> choice = runPrintPanel(*this);
        // Returns before info_ is touched, so a cancelled panel leaves the earlier settings as
        // they were.
        if (!choice) return fnd::Error::userCancelled();
        info_.dictionary().set(PrintInfo::PrinterKey, fnd::Value(choice->printer));
        // The lower bound matters for a replaced panel, which can answer any number; the dialog's
        // own field starts at 1.
        info_.dictionary().set(PrintInfo::CopiesKey, fnd::Value(std::max(1, choice->copies)));
        if (choice->allPages) info_.setPrintsAllPages();
        else info_.setPageRange(choice->firstPage, choice->lastPage);
        // Stored even when empty, which clears a path left by an earlier run; otherwise this job
        // would go to that file again.
        info_.dictionary().set(PrintInfo::SavingPathKey, fnd::Value(choice->outputFile));
    }
    // An empty PDF is never submitted.
    if (pagesToPrint().empty())
        return printError(4, fnd::localizedString("The document could not be printed."),
                          fnd::localizedString("There are no pages in the chosen range."));

    std::error_code ec;
    // Print to File: the PDF is written beside the chosen path and moved
    // there complete, so a failure leaves any file of that name as it was.
    if (const std::string out = info_.dictionary()[PrintInfo::SavingPathKey].stringValue(); !out.empty()) {
        // Keeping the temporary name in the target's folder keeps both on one file system, where
        // rename can replace the target in a single step. mkstemp overwrites the six X's in place,
        // so it needs a writable string.
        std::string tmp = out + ".XXXXXX";
        const int tfd = mkstemp(tmp.data());
        if (tfd < 0) return fnd::Error::posix(errno, out);
        // The descriptor served only to create the file under a unique name; writePDF opens it
        // again by path.
        close(tfd);
        fnd::Status written = writePDF(tmp);
        if (written && ::rename(tmp.c_str(), out.c_str()) != 0) written = fnd::Error::posix(errno, out);
        // The error of the removal goes into ec and is ignored, so the caller gets the reason why
        // writing or renaming failed.
        if (!written) std::filesystem::remove(tmp, ec);
        else {
            // mkstemp creates files readable by their owner only, so the finished PDF gets the
            // mode of an ordinary new file: a mask of 022 gives 0644. The mask can only be read by
            // setting it, hence the second call that puts it back.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::chmod(out.c_str(), 0666 & ~mask);
        }
        return written;
    }
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string pattern = (folder / "zd-print-XXXXXX.pdf").string();
    // The 4 is the length of the ".pdf" suffix, which mkstemps leaves alone while it fills in the
    // X's before it.
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return fnd::Error::posix(errno, pattern);
    close(fd);
    const std::string file = pattern;

    fnd::Status status = writePDF(file);
    if (status) {
        const std::vector<std::string> args = submitArguments(file);
        if (submitter()) {
            // The replacement gets the PDF's bytes, not just its path, because the file is gone
            // once run() returns.
            const std::string contents = readFile(file);
            status = submitter()(args, fnd::Bytes(contents.begin(), contents.end()));
        } else {
            status = spawnAndWait(args);
        }
    }
    // Reached whether writing and submitting worked or not, so no scratch file stays behind.
    // spawnAndWait has waited for the command to end by then, so the file is not removed while
    // that is still reading it.
    std::filesystem::remove(file, ec);
    return status;
}

}  // namespace kit

namespace kit::testing {

void setPrintPanelResponder(std::function<std::optional<PrintPanelChoice>(const PrintOperation&)> responder) {
    // Stays in force for every later operation in the process until replaced; a null function
    // restores the dialog.
    panelResponder() = std::move(responder);
}

void setPrintSubmitter(
    std::function<fnd::Status(const std::vector<std::string>& arguments, const fnd::Bytes& pdf)> submitter) {
    // The qualified name is needed because the parameter hides the accessor of the same name.
    kit::submitter() = std::move(submitter);
}

}  // namespace kit::testing
