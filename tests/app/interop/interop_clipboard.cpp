// Copy and paste with other X11 programs, through the desktop's clipboard:
// run by interop_test.sh under its own Xvfb, with kit on xcb. After a Copy,
// xclip lists the types and each fetched one decodes (identify, pdfinfo,
// xmllint); PNG, SVG, text and a URI list that xclip puts on the clipboard
// paste as graphics. Prints one line per check; exits 1 when one fails.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDPasteboardServices.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Application.h"
#include "kit/Pasteboard.h"

// Tests the clipboard in both directions against real programs. First this process owns the
// clipboard and the spawned xclip reads from it; then xclip owns it and this process pastes. An
// owner answers requests from its event loop, so run polls its child while processing events, and
// waitForForeign pumps events until a type shows up. The outgoing part has to come first, because
// the PNG it fetches is the input of the incoming part. Results go through check, whose failure
// count decides the exit status.
extern char** environ;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// Runs a program while this one keeps answering the clipboard; its output
// goes to outPath (when given). Bounded: killed after ten seconds.
int run(const std::vector<std::string>& argv, const std::string& outPath = {}, const std::string& inPath = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file becomes the child's descriptor 1, so its output never passes through this process.
    // With no outPath the child inherits this program's own standard output.
    if (!outPath.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!inPath.empty()) posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    std::vector<char*> args;
    // These pointers borrow the strings in argv, which outlive the spawn; the cast only fits them
    // to the parameter type of posix_spawnp.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The negative results are this function's own: -1 not started, -2 killed at the deadline, -3
    // not ended by a normal exit. Real exit codes run from 0 to 255, so they can't collide, and a
    // caller's test for 0 fails on each of them.
    if (spawned != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // WNOHANG returns 0 while the child is still running. A blocking wait would deadlock, since
    // xclip waits for clipboard data that this process delivers while processing events.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        kit::Application::shared().processEvents();
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that it doesn't linger as a zombie.
            waitpid(pid, &status, 0);
            return -2;
        }
        usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// A file that can't be opened reads as an empty string, so the checks on fetched data report a
// failure instead of stopping the program.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pumps events until the clipboard shows another program's contents.
bool waitForForeign(kit::Pasteboard& pb, const std::string& type) {
    // The steady clock keeps the ten seconds unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        kit::Application::shared().processEvents();
        if (!pb.availableTypeFromArray({type}).empty()) return true;
        usleep(5000);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    // Both environment changes come before the application is created: Qt picks its platform
    // plug-in then, and a later change would have no effect. The 1 overwrites a value that the
    // caller's environment may hold.
    unsetenv("ZD_RUNNING_TESTS");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    kit::Application::shared();
    installPasteboardServices();

    ZDPortfolio portfolio;
    fnd::UndoManager undo;
    // With grouping by event off, actions need an explicit group, which is why the pastes below
    // are wrapped in beginUndoGrouping and endUndoGrouping.
    undo.setGroupsByEvent(false);
    portfolio.setUndoManager(&undo);
    ZDModel* canvas = portfolio.addModelWithUndoManager(nullptr).get();
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 120, 60});
    canvas->addGraphic(box, nullptr);
    GraphicView view({0, 0, 800, 600});
    view.setGraphModel(canvas);
    kit::Pasteboard& pb = kit::Pasteboard::general();

    // ---- out: what Copy and Copy As SVG offer other programs, declared at once
    GraphicViewPasteboard::copyGraphics(view, {box},
                                        {GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG,
                                         kit::PasteboardTypeTIFF, kit::PasteboardTypeSVG},
                                        1.0, pb);
    const std::string targets = dir + "/targets.txt";
    // TARGETS is the standard X11 request for the list of types that the clipboard's owner offers.
    check(run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, targets) == 0, "xclip lists the targets");
    const std::string listed = contents(targets);
    // The last name is the application's own graphics type; it is looked for in the list but not
    // fetched below.
    for (const char* mime : {"image/png", "image/tiff", "application/pdf", "image/svg+xml",
                             "application/x-zorvdravel-com.zorvworks.zorvdravel.graphics"})
        check(listed.find(mime) != std::string::npos, std::string("the targets include ") + mime);
    struct Fetch {
        const char* mime;
        const char* file;
        std::vector<std::string> verify;
    };
    for (const Fetch& f : {Fetch{"image/png", "copy.png", {"identify"}}, Fetch{"image/tiff", "copy.tiff", {"identify"}},
                           Fetch{"application/pdf", "copy.pdf", {"pdfinfo"}},
                           Fetch{"image/svg+xml", "copy.svg", {"xmllint", "--noout"}}}) {
        const std::string path = dir + "/" + f.file;
        const int fetched = run({"xclip", "-selection", "clipboard", "-o", "-t", f.mime}, path);
        // A zero exit status isn't enough here: an empty file counts as a failure too.
        check(fetched == 0 && !contents(path).empty(), std::string("xclip fetches ") + f.mime);
        std::vector<std::string> verify = f.verify;
        // The file goes last, after the tool's options; for SVG the command becomes xmllint
        // --noout followed by the path.
        verify.push_back(path);
        check(run(verify, dir + "/verify.txt") == 0, std::string(f.mime) + " decodes (" + f.verify[0] + ")");
    }

    // ---- in: what other programs copy pastes as graphics
    struct Put {
        const char* mime;
        const char* type;
        std::string bytes;
        std::size_t graphics;
    };
    // Reuses what the fetch loop saved, so the PNG makes a round trip: copied here, fetched by
    // xclip, then offered back by xclip.
    const std::string png = contents(dir + "/copy.png");
    const std::string pngFile = dir + "/in.png";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before another program opens it.
    std::ofstream(pngFile, std::ios::binary) << png;
    // The last number is how many graphics the paste should yield: the SVG has a rect and a
    // circle, so 2. The URI list names the PNG file written above, and its entry ends in CR LF as
    // that format asks.
    const std::vector<Put> puts = {
        {"image/png", kit::PasteboardTypePNG, png, 1},
        {"image/svg+xml", kit::PasteboardTypeSVG,
         "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='10'/><circle cx='30' cy='5' r='5'/></svg>", 2},
        {"text/plain", kit::PasteboardTypeString, "words from elsewhere", 1},
        {"text/uri-list", kit::PasteboardTypeFileURL, "file://" + pngFile + "\r\n", 1},
    };
    for (const Put& p : puts) {
        const std::string input = dir + "/put.bin";
        std::ofstream(input, std::ios::binary) << p.bytes;
        // xclip keeps serving the selection in the background until it is replaced.
        check(run({"xclip", "-selection", "clipboard", "-i", "-t", p.mime}, {}, input) == 0,
              std::string("xclip copies ") + p.mime);
        const bool arrived = waitForForeign(pb, p.type);
        check(arrived, std::string(p.mime) + " arrives on the pasteboard");
        // The missing arrival has already been counted, and a paste now would test whatever else
        // the clipboard holds.
        if (!arrived) continue;
        // The canvas keeps the results of earlier rounds, so the growth is measured from here. If
        // everything passes, it goes from 1 graphic to 2, 4, 5 and 6.
        const auto before = canvas->graphics().size();
        undo.beginUndoGrouping();
        auto pasted = GraphicViewPasteboard::pasteFromPasteboard(view, pb, true, false, false);
        undo.endUndoGrouping();
        check(pasted.size() == p.graphics && canvas->graphics().size() == before + p.graphics,
              std::string(p.mime) + " pastes as " + std::to_string(p.graphics) + " graphic(s)");
    }
    {
        // A rectangle and a text label as Inkscape 1.2 copies them: the label arrives as text.
        const std::string input = dir + "/inkscape.svg";
        // The raw string needs its svg delimiter: the transform attribute contains a closing
        // parenthesis followed by a quote, which would end a plain raw string early.
        std::ofstream(input, std::ios::binary) << R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg version="1.1" id="svg11" xml:space="preserve" width="151.18111" height="151.74751"
   xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg"><defs id="defs15" /><g
     id="g17" transform="matrix(3.7795276,0,0,3.7795276,-75.590552,-75.590552)"><rect
       style="fill:#ff0000;stroke-width:0.264583" id="rect1" width="40" height="20" x="20" y="20" /><text
       xml:space="preserve" style="font-size:10.5833px;line-height:1.25;font-family:sans-serif;stroke-width:0.264583"
       x="25" y="60" id="text1"><tspan id="tspan1" style="stroke-width:0.264583" x="25" y="60">Hello</tspan></text></g></svg>)svg";
        check(run({"xclip", "-selection", "clipboard", "-i", "-t", "image/svg+xml"}, {}, input) == 0,
              "xclip copies Inkscape's SVG");
        if (waitForForeign(pb, kit::PasteboardTypeSVG)) {
            undo.beginUndoGrouping();
            auto pasted = GraphicViewPasteboard::pasteFromPasteboard(view, pb, true, false, false);
            undo.endUndoGrouping();
            bool hello = false;
            // The label may sit inside groups, since the SVG wraps it in a g element, so an
            // explicit stack walks the pasted graphics and their members to any depth. The plain
            // pointers stay valid because pasted holds the top-level graphics throughout.
            std::vector<Graphic*> todo;
            for (auto& g : pasted) todo.push_back(g.get());
            while (!todo.empty()) {
                Graphic* g = todo.back();
                todo.pop_back();
                if (g->textArea() && g->textArea()->string() == "Hello") hello = true;
                if (auto* group = dynamic_cast<Group*>(g))
                    for (auto& m : group->graphics()) todo.push_back(m.get());
            }
            check(hello, "Inkscape's text label pastes as a text graphic");
        } else {
            check(false, "Inkscape's SVG arrives on the pasteboard");
        }
    }
    std::printf("%d failed\n", failures);
    // Returning the count itself would be wrong for an exit status, which keeps only the low eight
    // bits: 256 failures would read as 0.
    return failures ? 1 : 0;
}
