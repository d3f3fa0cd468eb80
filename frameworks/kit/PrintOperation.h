#pragma once
// kit::PrintOperation: prints the pages of a pages provider. It asks the user
// for the printer, the number of copies and the page range (the print panel),
// draws the pages of the range into a PDF in a scratch file and submits that
// file to CUPS with `lp -d <printer> -n <copies> -t <title> -o media=<paper>
// <file>`, then removes the scratch file. The PDF holds only the pages of
// the range, so no page range goes to lp.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "kit/PrintInfo.h"

namespace draw {
class Context;
}

namespace kit {

// What a print operation prints. Pages are numbered from 0.
class PrintPagesProvider {
public:
    virtual ~PrintPagesProvider() = default;
    virtual int numberOfPages(const PrintInfo& info) = 0;
    // The size of page index in points.
    virtual draw::Size pageSize(int index, const PrintInfo& info) = 0;
    // Draws page index; the context's origin is the page's top left, y down.
    virtual void drawPage(int index, draw::Context& context, const PrintInfo& info) = 0;
};

// The print panel's answer.
struct PrintPanelChoice {
    std::string printer;  // empty: the default printer
    int copies = 1;
    // The pages: all, or firstPage to lastPage (numbered from 1, both included).
    bool allPages = true;
    int firstPage = 1;
    int lastPage = 1;
    // Not empty: print to this PDF file instead of a printer.
    std::string outputFile;
};

class PrintOperation {
public:
    PrintOperation(std::shared_ptr<PrintPagesProvider> provider, PrintInfo info);

    PrintPagesProvider& provider() const { return *provider_; }
    const PrintInfo& printInfo() const { return info_; }
    PrintInfo& printInfo() { return info_; }

    // The job's title in the print queue ("-t"); none unless set.
    const std::string& jobTitle() const { return jobTitle_; }
    void setJobTitle(std::string title) { jobTitle_ = std::move(title); }

    bool showsPrintPanel() const { return showsPrintPanel_; }
    void setShowsPrintPanel(bool on) { showsPrintPanel_ = on; }

    // The pages the print info's range picks from the provider's (numbered
    // from 0); empty when the range starts after the last page.
    std::vector<int> pagesToPrint() const;
    // Draws the pages of the range into a PDF document in memory.
    fnd::Result<fnd::Bytes> pdfData() const;
    // Draws the pages of the range into a PDF file at path.
    fnd::Status writePDF(const std::string& path) const;

    // The arguments of the submission of file (the program first).
    std::vector<std::string> submitArguments(const std::string& file) const;

    // Shows the print panel (when it shows one), writes the PDF and submits
    // it, or writes it to the chosen file. A cancelled panel answers a
    // user-cancelled error; a range with no page, a missing `lp` (the error
    // says how to install CUPS) or one that fails answers an error saying so.
    fnd::Status run();

private:
    std::shared_ptr<PrintPagesProvider> provider_;
    PrintInfo info_;
    bool showsPrintPanel_ = true;
    std::string jobTitle_;
};

}  // namespace kit

namespace kit::testing {

// Answers every print panel: the choice, or none for Cancel. Null removes it.
void setPrintPanelResponder(std::function<std::optional<PrintPanelChoice>(const PrintOperation&)> responder);
// Takes the submission instead of running `lp`: gets the argument list and
// the PDF's contents, and answers the submission's outcome. Null removes it.
void setPrintSubmitter(
    std::function<fnd::Status(const std::vector<std::string>& arguments, const fnd::Bytes& pdf)> submitter);

}  // namespace kit::testing
