/*
 * Shows local HTML pages in named windows, with an optional rich-text header above the text. A
 * process-wide map creates a window on first request and gives back the same one afterwards.
 * Clicks in the header or the browser, and followLink, meet in Impl::follow, which scrolls, shows
 * another page, shows a message or passes the link to the shared handler. Qt's own link opening is
 * switched off so that this one path decides. Impl's page holds the path being shown and is empty
 * while a message is up; relative links depend on it.
 */
#include "kit/PageWindow.h"

#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "kit/AccessibilityBridge.h"
#include "kit/Application.h"
#include "kit/ControlSupport.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowKinds.h"

namespace kit {

namespace {

// One handler shared by all page windows; while it is empty, links that are not local files do
// nothing.
std::function<void(const std::string&)>& linkHandler() {
    static std::function<void(const std::string&)> h;
    return h;
}

// Escape closes the page; a page is never the window commands act on.
class PageWindowFrame : public Window {
public:
    using Window::Window;
    bool canBecomeMainWindow() const override { return false; }
    void cancelOperation(Object*) { performClose(nullptr); }
    // Extends Window's table, so the inherited actions stay reachable beside cancelOperation.
    const ActionTable& actionTable() const override {
        static const ActionTable table =
            ActionTable::of<PageWindowFrame>(Window::actionTable(), {{"cancelOperation:", &PageWindowFrame::cancelOperation}});
        return table;
    }
};

// The browser has the keyboard focus: Escape closes the page, and the main
// menu's keys (Ctrl+W, Ctrl+Q ...) go to kit as from any window; copying and
// selecting the page's text stay the browser's.
class PageKeys : public QObject {
public:
    PageKeys(QObject* parent, Window* window) : QObject(parent), window_(window) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress) return QObject::eventFilter(obj, ev);
        auto* k = static_cast<QKeyEvent*>(ev);
        // The keypad flag is ignored, but any other modifier disqualifies the key: Shift+Escape
        // goes on to the browser.
        if (k->key() == Qt::Key_Escape && !(k->modifiers() & ~Qt::KeypadModifier)) {
            window_->performClose(nullptr);
            return true;
        }
        // A modifier pressed on its own is left alone: with Ctrl held, pressing Shift also arrives
        // as a key press carrying the Ctrl flag, and it is no shortcut yet.
        if ((k->modifiers() & Qt::ControlModifier) && !k->matches(QKeySequence::Copy) &&
            !k->matches(QKeySequence::SelectAll) && !isModifier(k->key())) {
            // Returning true afterwards keeps the browser from acting on the same key a second
            // time.
            qtbridge::postKeyEventFromQt(k, window_);
            return true;
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    static bool isModifier(int key) {
        return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta;
    }
    Window* window_;
};

// The header line and the text browser, filling the window.
class PageView : public View {
public:
    explicit PageView(const draw::Rect& frame, PageWindow::Impl* owner);
    // The view owns box although it holds it weakly: box reads null once Qt has deleted the
    // widget, so it is not deleted twice. When the desktop is already gone the widget is left
    // alone.
    ~PageView() override {
        if (box && qtbridge::desktopGone("a page's widget")) return;
        accessibility::noteNativeWidget(this, nullptr);
        if (box) delete box.data();
    }
    void* nativeWidget() const override { return box.data(); }

    // header and browser are children of box and die with it.
    QPointer<QWidget> box;
    QLabel* header = nullptr;
    QTextBrowser* browser = nullptr;
};

}  // namespace

// The window owns view through its content view, so the pointer here is only borrowed.
struct PageWindow::Impl {
    std::string name;
    std::unique_ptr<PageWindowFrame> window;
    PageView* view = nullptr;
    std::string header;
    std::string page;

    void follow(const QUrl& link);
};

// The link callbacks keep the raw owner pointer, so the Impl must live as long as these widgets.
// The owner is only stored here, as its view pointer is not set until this constructor has
// returned.
PageView::PageView(const draw::Rect& frame, PageWindow::Impl* owner) : View(frame) {
    controls::ensureQt();
    box = new QWidget();
    qtbridge::noteWidgetHeldWeakly(box.data());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header = new QLabel(box);
    header->setTextFormat(Qt::RichText);
    header->setAlignment(Qt::AlignCenter);
    header->setWordWrap(true);
    header->setContentsMargins(12, 10, 12, 4);
    header->setOpenExternalLinks(false);
    header->setTextInteractionFlags(Qt::TextBrowserInteraction);
    header->hide();
    QObject::connect(header, &QLabel::linkActivated, header,
                     [owner](const QString& link) { owner->follow(QUrl(link)); });
    browser = new QTextBrowser(box);
    browser->setOpenLinks(false);
    browser->setFrameShape(QFrame::NoFrame);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [owner](const QUrl& link) { owner->follow(link); });
    layout->addWidget(header);
    // The stretch factor gives the browser the height the header does not need.
    layout->addWidget(browser, 1);
    setAutoresizingMask(WidthSizable | HeightSizable);
    accessibility::noteNativeWidget(this, box);
}

namespace {

// Kept for the process: the windows outlive every caller, and their widgets
// must not be destroyed after the application at exit.
std::map<std::string, std::unique_ptr<PageWindow>>& pages() {
    static auto* p = new std::map<std::string, std::unique_ptr<PageWindow>>;
    return *p;
}

// Needs an existing file whose suffix is exactly html or htm in lower case; a fragment on the link
// plays no part, since toLocalFile leaves it out.
bool isPageFile(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    const QFileInfo info(url.toLocalFile());
    return info.isFile() && (info.suffix() == "html" || info.suffix() == "htm");
}

}  // namespace

// With /help/a.html shown, a link to #c only scrolls, while b.html#c resolves to /help/b.html,
// loads it and then scrolls to c. With no page shown there is nothing to resolve against, so a
// relative link is no local file and goes to the link handler.
void PageWindow::Impl::follow(const QUrl& link) {
    QUrl url = link;
    if (url.isRelative() && !page.empty()) {
        if (url.path().isEmpty() && url.hasFragment()) {
            view->browser->scrollToAnchor(url.fragment());
            return;
        }
        url = QUrl::fromLocalFile(QString::fromStdString(page)).resolved(url);
    }
    if (url.isLocalFile()) {
        // Only pages show here; a file the page names that is no page (or
        // is missing) is said so in the window rather than handed on.
        const std::string path = url.toLocalFile().toStdString();
        // Impl has no pointer back to its PageWindow, so it looks itself up by name. at() throws
        // for an unknown name, so this relies on the window having been made through named().
        PageWindow* self = pages().at(name).get();
        if (isPageFile(url)) {
            // The header was set for the page shown; another page shows alone.
            if (path != page) self->setHeaderHTML({});
            // Must follow the comparison above, because showPage overwrites page; the scroll must
            // come after it, because the anchor belongs to the newly loaded document.
            self->showPage(path);
            if (url.hasFragment()) view->browser->scrollToAnchor(url.fragment());
        } else {
            self->showMessage("The page \"" + std::filesystem::path(path).filename().string() + "\" could not be found.");
        }
        return;
    }
    if (linkHandler()) linkHandler()(url.toString(QUrl::FullyEncoded).toStdString());
}

PageWindow::PageWindow(const std::string& name) : d_(new Impl) {
    d_->name = name;
    d_->window = std::make_unique<PageWindowFrame>(draw::Rect(0, 0, 640, 560),
                                                   WindowStyle::Titled | WindowStyle::Closable |
                                                       WindowStyle::Miniaturizable | WindowStyle::Resizable);
    setWindowIsPanel(*d_->window);
    d_->window->setTitle(name);
    d_->window->setContentMinSize({320, 240});
    auto content = std::make_unique<View>(draw::Rect(0, 0, 640, 560));
    auto view = std::make_unique<PageView>(draw::Rect(0, 0, 640, 560), d_);
    d_->view = view.get();
    // Installing a filter does not hand over ownership; the browser is made its parent so that the
    // filter is deleted with it.
    d_->view->browser->installEventFilter(new PageKeys(d_->view->browser, d_->window.get()));
    content->addSubview(std::move(view));
    d_->window->setContentView(std::move(content));
    d_->window->center();
}

PageWindow::~PageWindow() { delete d_; }

// The map holds pointers, so a returned reference stays valid as more windows are added.
PageWindow& PageWindow::named(const std::string& name) {
    auto& p = pages()[name];
    if (!p) p.reset(new PageWindow(name));
    return *p;
}

PageWindow* PageWindow::existing(const std::string& name) {
    // Uses find, as indexing the map would leave an empty entry behind for a name merely asked
    // about.
    auto it = pages().find(name);
    return it == pages().end() ? nullptr : it->second.get();
}

const std::string& PageWindow::name() const { return d_->name; }
Window& PageWindow::window() const { return *d_->window; }

// The source HTML is kept beside the label so headerHTML() returns it exactly as given; an empty
// string hides the header line.
void PageWindow::setHeaderHTML(const std::string& html) {
    d_->header = html;
    d_->view->header->setText(QString::fromStdString(html));
    d_->view->header->setVisible(!html.empty());
}
const std::string& PageWindow::headerHTML() const { return d_->header; }

// A path that is no page turns into a message, so the window comes to the front either way.
void PageWindow::showPage(const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (!isPageFile(url)) {
        showMessage("The page \"" + std::filesystem::path(path).filename().string() + "\" could not be found.");
        return;
    }
    d_->page = path;
    // Style sheets and pictures are found beside the page.
    d_->view->browser->setSearchPaths({QFileInfo(url.toLocalFile()).absolutePath()});
    d_->view->browser->setSource(url, QTextDocument::HtmlResource);
    const QString title = d_->view->browser->documentTitle();
    // A page without a title of its own falls back to the window's name.
    d_->window->setTitle(title.isEmpty() ? d_->name : title.toStdString());
    d_->window->makeKeyAndOrderFront(nullptr);
}

void PageWindow::showMessage(const std::string& message) {
    // Clearing the page makes currentPage() empty and stops later relative links from resolving
    // against a page no longer shown. The header is left as it was.
    d_->page.clear();
    d_->view->browser->setSource(QUrl());
    d_->view->browser->setPlainText(QString::fromStdString(message));
    d_->window->setTitle(d_->name);
    d_->window->makeKeyAndOrderFront(nullptr);
}

const std::string& PageWindow::currentPage() const { return d_->page; }

// Turns the header into plain text through a temporary document. A header reading Hi above a body
// reading Text gives Hi, a line break, then Text; without a header only the body is returned.
std::string PageWindow::shownText() const {
    std::string text;
    if (!d_->header.empty()) {
        QTextDocument header;
        header.setHtml(QString::fromStdString(d_->header));
        text = header.toPlainText().toStdString() + "\n";
    }
    return text + d_->view->browser->toPlainText().toStdString();
}

// Takes the same path as a click, so href may be relative to the current page.
void PageWindow::followLink(const std::string& href) { d_->follow(QUrl(QString::fromStdString(href))); }

void PageWindow::setLinkHandler(std::function<void(const std::string&)> handler) { linkHandler() = std::move(handler); }

}  // namespace kit
