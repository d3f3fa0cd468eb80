/*
 * Isolates application tests from the user's real files and offers small helpers for files and
 * menus. Constructing TempHome makes a unique folder and redirects the environment to it;
 * destroying it restores the variables and deletes the folder. Anything that reads those variables
 * must therefore be created after it and finish before it goes.
 */
#pragma once
// A temporary folder per test with HOME and the XDG folders pointing into it,
// and small file helpers for the application tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "kit/Menu.h"

namespace apptest {

namespace fs = std::filesystem;

class TempHome {
public:
    TempHome() {
        std::string tmpl = (fs::temp_directory_path() / "zdapp-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer itself, so the template string has
        // to be writable.
        root_ = ::mkdtemp(tmpl.data());
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            const char* old = std::getenv(v);
            // An unset variable is saved as nullopt, distinct from an empty one, so that the
            // destructor can unset it again.
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        fs::create_directories(root_ / "home");
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    ~TempHome() {
        for (auto& [k, v] : saved_) {
            if (v) ::setenv(k.c_str(), v->c_str(), 1);
            else ::unsetenv(k.c_str());
        }
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }
    fs::path data() const { return root_ / "data"; }

private:
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first item titled `title` in the menu or any of its submenus.
inline kit::MenuItem* findMenuItem(kit::Menu& menu, const std::string& title) {
    // An item is compared before its submenu is entered, so the search runs depth first in menu
    // order and gives null when nothing matches.
    for (const auto& item : menu.items()) {
        if (item->title() == title) return item.get();
        if (item->submenu())
            if (auto* found = findMenuItem(*item->submenu(), title)) return found;
    }
    return nullptr;
}

}  // namespace apptest
