#pragma once
// kit::PageWindow: a window showing the application's own HTML pages (About,
// Welcome, the help) in a text browser, without a web engine. There is one
// window per name, made on first use and kept for the process. A link to
// another page file stays in the window; every other link (the web, mail,
// the program's own URL scheme) goes to the link handler. Escape closes the
// window; it never becomes the main window.

#include <functional>
#include <string>

namespace kit {

class Window;

class PageWindow {
public:
    // The window of that name, made on first use.
    static PageWindow& named(const std::string& name);
    // The window of that name when it was made, else null.
    static PageWindow* existing(const std::string& name);

    const std::string& name() const;
    Window& window() const;

    // HTML shown above the page (a tag line, a thanks line); "" for none.
    void setHeaderHTML(const std::string& html);
    const std::string& headerHTML() const;
    // Shows the page file and brings the window to the front; a file that
    // cannot be read shows a message saying so instead.
    void showPage(const std::string& path);
    // Shows the message in place of a page and brings the window to the front.
    void showMessage(const std::string& message);
    // The page file shown, "" while a message shows.
    const std::string& currentPage() const;
    // What the window shows, as plain text: the header, then the page.
    std::string shownText() const;
    // Follows a link of the page shown as a click on it does (relative
    // addresses are read against the page).
    void followLink(const std::string& href);

    // Where links that are not page files go (the application opens them);
    // without a handler they are dropped.
    static void setLinkHandler(std::function<void(const std::string& url)> handler);

    struct Impl;
    ~PageWindow();

private:
    explicit PageWindow(const std::string& name);
    Impl* d_;
};

}  // namespace kit
