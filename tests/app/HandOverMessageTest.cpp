// What a launch handed over to the running instance says.

#include <gtest/gtest.h>

#include "app/ZDHandOver.h"

// Feeds ZDHandOverMessage lists of handed-over strings and compares the whole sentence it returns.
// An empty list gives the bare sentence, and a file, link or switch adds its own clause after a
// semicolon. The last row fixes the clause order: the files come before the new window although
// the switch stands first in the list.
TEST(HandOverMessageTest, SaysWhatTheRunningInstanceDidWithWhatItGot) {
    const struct {
        std::vector<std::string> handedOver;
        const char* message;
    } cases[] = {
        {{}, "ZorvDravel is already running on this display."},
        {{"/home/me/a.dravel", "/home/me/b.vsdx"},
         "ZorvDravel is already running on this display; the files were opened there."},
        {{"zorvdravel://open?x=1"}, "ZorvDravel is already running on this display; the links were followed there."},
        {{"--new-window"}, "ZorvDravel is already running on this display; a new window was opened there."},
        {{"--open"}, "ZorvDravel is already running on this display; the Open dialog was shown there."},
        {{"--new-window", "/home/me/a.dravel"},
         "ZorvDravel is already running on this display; the files were opened there; a new window was opened there."},
    };
    for (const auto& c : cases) {
        // front() is undefined on an empty vector, so the empty row needs a label of its own.
        SCOPED_TRACE(c.handedOver.empty() ? "(nothing)" : c.handedOver.front());
        EXPECT_EQ(ZDHandOverMessage(c.handedOver), c.message);
    }
}
