/*
 * Turns a Visio file into a portfolio by first making Visio XML text of it and then handing that
 * text to DPVisioXMLImporter. How a file opens, not its type or extension, picks the road: a
 * compound file has its drawing stream converted by a helper process, and whatever is not a
 * compound file is tried as a zipped package in this process. Metafile pictures take the same
 * helper with other arguments. Each helper run works in its own scratch folder, which holds its
 * input, output and log. The helper's path and time limit are shared by the whole process, and the
 * path has to be set before the first compound file or metafile is converted.
 */
#include "DPVisioBinaryConverter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "iPad/Import/DPVisioXMLImporter.h"
#include "package/DPVisioPackageReader.h"
#include "storage/CompoundFile.h"
#include "storage/PropertySet.h"

namespace fs = std::filesystem;

namespace {

// Empty until setHelperPath is called, and runHelperWith refuses to start while it is. The
// reference lets getter and setter share the one string.
std::string& helper() {
    static std::string path;
    return path;
}
double& timeLimit() {
    static double seconds = 60;
    return seconds;
}

// The message carries only the file's name, not its folder: /a/b/plan.vsd gives "plan.vsd: " and
// the reason.
fnd::Error conversionError(const std::string& path, const std::string& reason) {
    return fnd::Error(DravelErrorDomain, 4, "Could not parse Visio document",
                      fs::path(path).filename().string() + ": " + reason);
}

// A file that is missing or cannot be opened reads as an empty string, not as an error, so callers
// have to judge emptiness themselves.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Removes the folder however the conversion ends.
struct ScratchFolder {
    // Stays empty when the folder could not be made; users check this before writing anything.
    fs::path path;
    ScratchFolder() {
        // mkdtemp replaces the six X characters in this buffer with the name it chose, so the
        // string has to be writable and is kept only on success.
        std::string tmpl = (fs::temp_directory_path() / "zd-visio-bin-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~ScratchFolder() {
        // The error_code form of remove_all reports failures without throwing a filesystem error
        // out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Runs the helper with the arguments; answers "" on success, else the reason.
std::string runHelperWith(std::vector<std::string> arguments, const fs::path& log) {
    const std::string& program = helper();
    // Checked before forking so that a missing helper gets its own message; a failed execv would
    // only show as exit code 127.
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return "the converter zd-visio-convert is missing";
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, which must not change or go away before execv.
    // The array is complete before fork because, in a process with threads, the child may safely
    // call only async-signal-safe functions until execv, and allocating memory is not one of them.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "the converter could not be started";
    if (pid == 0) {
        // The child sends both its output and its errors to the log, from which the parent takes
        // the reason for a failure.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::dup2(fd, 1);
            ::close(fd);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeLimit());
    int status = 0;
    while (true) {
        // WNOHANG makes waitpid answer 0 at once while the helper still runs, which leaves the
        // loop free to watch the deadline.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return "the converter was lost";
        // SIGKILL cannot be ignored, so the blocking wait that follows ends and reaps the child.
        // Without that wait a zombie would remain, and the caller could remove the scratch folder
        // under a helper that is still writing.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "the converter took too long";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) return "the converter crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    // An execv that failed arrives here as code 127, usually with an empty log, and is then
    // reported as a refused document.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string reason = slurp(log);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        return reason.empty() ? "the converter refused the document" : reason;
    }
    return {};
}

// A stencil's masters all land on its first canvas, each where its own page
// had it (often the same place): they are laid out side by side, and the
// canvas takes as many pages as they then need.
void layOutStencil(ZDPortfolio& portfolio) {
    if (portfolio.models().empty() || !portfolio.models().front()) return;
    ZDModel& canvas = *portfolio.models().front();
    LayoutSettings settings(canvas);
    settings.setLayoutType(0, nullptr);
    settings.setLayoutTarget(0, nullptr);
    settings.setHierarchicalOrientation(0, nullptr);
    // On whatever thread reads the stencil (the stencil browser reads on a
    // worker): nothing shows the canvas yet.
    LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
    // Has to follow the layout, since the page count depends on where the masters ended up.
    canvas.autoAdjustPageCount();
}

std::string runHelper(const std::string& input, const std::string& output, bool stencil, const fs::path& log) {
    std::vector<std::string> args;
    // The option goes before the two paths; without it the helper gets just input and output.
    if (stencil) args.push_back("--stencil");
    args.push_back(input);
    args.push_back(output);
    return runHelperWith(std::move(args), log);
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        // Bytes of 0x80 and above, as in UTF-8 letters, pass unchanged. The cast matters for them:
        // where char is signed, 0xC3 is -61 and would count as a control character.
        default:
            // Control characters have no place in XML 1.0 text.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
            else out += c;
        }
    }
    return out;
}

// The summary properties as Visio 2003 XML's DocumentProperties, each under
// its own element (an empty property is left out).
std::string documentPropertiesXML(const cfb::SummaryProperties& s) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"Title", &s.title},       {"Subject", &s.subject},   {"Creator", &s.author},
        {"Manager", &s.manager},   {"Company", &s.company},   {"Category", &s.category},
        {"Keywords", &s.keywords}, {"Desc", &s.comments},     {"Template", &s.templateName},
        {"LastAuthor", &s.lastAuthor}, {"Application", &s.application}};
    std::string out;
    for (const auto& [name, value] : fields)
        if (!value->empty()) out += std::string("<") + name + ">" + xmlEscaped(*value) + "</" + name + ">";
    // With no property set the answer is empty, without even the enclosing element, and
    // withDocumentProperties then leaves the XML as it is.
    return out.empty() ? out : "<DocumentProperties>" + out + "</DocumentProperties>\n";
}

// Puts the properties first inside the root element of the helper's XML.
std::string withDocumentProperties(std::string xml, const cfb::SummaryProperties& s) {
    const std::string properties = documentPropertiesXML(s);
    if (properties.empty()) return xml;
    const std::size_t root = xml.find("<VisioDocument");
    const std::size_t end = root == std::string::npos ? root : xml.find('>', root);
    // A root that is absent, unfinished or self-closing has no inside to insert into, so the XML
    // goes back unchanged.
    if (end == std::string::npos || xml[end - 1] == '/') return xml;
    xml.insert(end + 1, "\n" + properties);
    return xml;
}

}  // namespace

fnd::Result<std::string> DPVisioBinaryConverter::visioXMLFromCompoundFileAtPath(const std::string& path, bool stencil) {
    ScratchFolder scratch;
    if (scratch.path.empty()) return conversionError(path, "no temporary folder could be made");
    std::unique_ptr<cfb::CompoundFile> file;
    const int opened = cfb::CompoundFile::openCompoundFile(path, 0, file);
    if (opened != cfb::StatusOK) {
        fnd::logf("Error opening the file (%i)", opened);
        return conversionError(path, opened == cfb::StatusCannotOpen ? std::string("the file cannot be read")
                                                                     : "the compound file is damaged (status " + std::to_string(opened) + ")");
    }
    std::unique_ptr<cfb::Stream> stream;
    if (int st = file->openChildStream(file->rootStorage(), cfb::widen("VisioDocument"), stream)) {
        fnd::logf("Error: No root found (%i)", st);
        return conversionError(path, "the file has no VisioDocument stream (status " + std::to_string(st) + ")");
    }
    std::string bytes;
    if (int st = stream->readAll(bytes))
        return conversionError(path, "the VisioDocument stream cannot be read (status " + std::to_string(st) + ")");
    const std::string input = (scratch.path / "VisioDocument").string();
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because buffered bytes may only reach the disk now; a full disk
        // would otherwise go unnoticed.
        out.close();
        if (!out) return conversionError(path, "the VisioDocument stream cannot be handed over");
    }
    bytes = std::string();
    // The summary of both property sets goes with the drawing.
    const cfb::SummaryProperties summary = cfb::readSummaryProperties(*file);
    // The summary has to be read before this point, as it comes from the open file.
    file.reset();
    const fs::path xml = scratch.path / "converted.vdx";
    if (std::string reason = runHelper(input, xml.string(), stencil, scratch.path / "log"); !reason.empty())
        return conversionError(path, reason);
    // The converted XML is read into memory before the scratch folder's destructor removes it.
    return withDocumentProperties(slurp(xml), summary);
}

fnd::Bytes DPVisioBinaryConverter::convertMetafile(const fnd::Bytes& emf, std::string& reason) {
    ScratchFolder scratch;
    if (scratch.path.empty()) {
        reason = "no temporary folder could be made";
        return {};
    }
    const fs::path in = scratch.path / "picture.metafile", out = scratch.path / "picture.pdf";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(emf.data()), static_cast<std::streamsize>(emf.size()));
        if (!f) {
            reason = "the metafile cannot be handed over";
            return {};
        }
    }
    // Overwrites whatever the caller's reason held, so it ends empty after a successful
    // conversion.
    reason = runHelperWith({"--metafile", in.string(), out.string()}, scratch.path / "log");
    if (!reason.empty()) return {};
    const std::string pdf = slurp(out);
    // A helper that reports success but leaves no output still counts as a failure: empty bytes
    // come back with a reason.
    if (pdf.empty()) reason = "the converter wrote no picture";
    return fnd::Bytes(pdf.begin(), pdf.end());
}

void DPVisioBinaryConverter::setHelperPath(std::string path) { helper() = std::move(path); }
const std::string& DPVisioBinaryConverter::helperPath() { return helper(); }
// Zero, a negative number or NaN restores the 60 seconds.
void DPVisioBinaryConverter::setTimeLimit(double seconds) { timeLimit() = seconds > 0 ? seconds : 60; }

fnd::Result<std::shared_ptr<ZDPortfolio>> DPVisioBinaryConverter::portfolioFromVisioFileAtPath(
    const std::string& path, const std::string& fileType, std::optional<DPVisioXMLImporter::PrintSettings>* printSettings) {
    const bool stencil = fnd::typeConformsTo(fileType, fnd::TypeVisioStencil) ||
                         fnd::typeConformsTo(fileType, fnd::TypeVisioXMLStencil);
    // A compound file goes through the helper; a zipped package is read here.
    std::unique_ptr<cfb::CompoundFile> file;
    // Opened only to learn what kind of file this is and closed at once;
    // visioXMLFromCompoundFileAtPath opens it again for itself.
    const int opened = cfb::CompoundFile::openCompoundFile(path, 0, file);
    file.reset();
    if (opened == cfb::StatusOK) {
        auto xml = visioXMLFromCompoundFileAtPath(path, stencil);
        if (!xml) return xml.error();
        DPVisioXMLImporter::Outcome outcome =
            DPVisioXMLImporter::portfolioFromVisioXMLData(*xml, stencil ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML);
        if (outcome.parseError)
            return conversionError(path, "the converted drawing cannot be read: " + outcome.parseError->message());
        if (!outcome.portfolio || outcome.portfolio->models().empty()) return conversionError(path, "the file holds no page");
        // Written only once the drawing has been accepted, so after an error the caller's value is
        // untouched.
        if (printSettings) *printSettings = outcome.printSettings;
        // Relies on the check above, which ensures a portfolio with at least one model.
        if (stencil) layOutStencil(*outcome.portfolio);
        return outcome.portfolio;
    } else if (opened == cfb::StatusCannotOpen) {
        fnd::logf("Error opening the file (%i)", opened);
        return conversionError(path, "the file cannot be read");
    } else if (opened != cfb::StatusNotCompoundFile) {
        fnd::logf("Error opening the file (%i)", opened);
        return conversionError(path, "the compound file is damaged (status " + std::to_string(opened) + ")");
    } else {
        // A zipped package: its parts become Visio XML here, without the helper.
        std::ifstream in(path, std::ios::binary);
        if (!in) return conversionError(path, "the file cannot be read");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        auto xml = vsdx::visioXMLFromPackage(bytes.str());
        if (!xml) {
            // Neither a compound file nor a package.
            fnd::logf("Error opening the file (%i)", opened);
            // The package reader's own reason is passed on, since the file has already proved not
            // to be a compound file.
            return conversionError(path, xml.error().localizedDescription);
        }
        DPVisioXMLImporter::Outcome outcome = DPVisioXMLImporter::portfolioFromVisioXMLData(
            *xml, stencil ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML);
        if (outcome.parseError)
            return conversionError(path, "the package's drawing cannot be read: " + outcome.parseError->message());
        // From here the package meets the same conditions as a converted compound file: at least
        // one page, print settings only on success, and stencils laid out last.
        if (!outcome.portfolio || outcome.portfolio->models().empty()) return conversionError(path, "the file holds no page");
        if (printSettings) *printSettings = outcome.printSettings;
        if (stencil) layOutStencil(*outcome.portfolio);
        return outcome.portfolio;
    }
    return conversionError(path, "the file cannot be read");
}
