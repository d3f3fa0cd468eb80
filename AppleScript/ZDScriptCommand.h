#pragma once

// The script command clock: the scripting layer notes the moment each script
// command runs, and whatever defers its updates during a script's burst of
// commands (the window's drawing, the inspector sidebar, the style chits)
// asks how long ago that was. The clock is the main run loop's.
class ZDScriptCommand {
public:
    // Records that a script command runs now.
    static void noteScriptCommand();
    // Seconds since the last script command ran; before any, a very large
    // number.
    static double timeSinceLastScriptCommand();
};
