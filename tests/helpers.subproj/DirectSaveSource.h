#pragma once
// Another program's side of a drag that promises a file (the direct-save
// form of X drags, as browsers and archive managers offer it), on a
// connection of its own: it names the file, drags to a point of the screen
// and drops there, then writes the file where the destination asks and
// answers "S". Runs on a thread of its own while the program under test
// runs its loop.

#include <string>

struct DirectSaveDrop {
    bool entered = false;     // the destination said it takes the drop
    bool finished = false;    // the destination ended the drop
    std::string askedFor;     // the address the destination asked the file at
    std::string writtenPath;  // where the file was written (empty when it was not)
};

// Drops a promised fileName at (x, y) (X pixels from the top left of the
// screen); bytes are the file's. Gives up after timeoutSeconds.
DirectSaveDrop dropPromisedFile(const std::string& display, int x, int y, const std::string& fileName,
                                const std::string& bytes, double timeoutSeconds);
