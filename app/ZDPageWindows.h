#pragma once
// The application's page windows (About, Welcome, Help) and the addresses
// it hands to the desktop: a web or mail address that no program opens is
// named in an alert that offers to copy it.

#include <string>

namespace kit {
class PageWindow;
}

// The page window of that name, made on first use; its links to the
// program's own scheme act as from outside, the rest go to the desktop.
kit::PageWindow& ZDPageWindow(const std::string& name);
void ZDOpenURLOnDesktop(const std::string& url);
void ZDPresentAddressCouldNotBeOpened(const std::string& url);

// The project page of the keyboard-shortcut recorder control, thanked on the About page.
inline constexpr const char* ZDShortcutRecorderProjectPage = "https://www.zorvworks.com/shortcut-recorder";
