#pragma once
// PDFs written byte by byte for the PDF import's tests and fuzz seeds.

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace zdtest {

// A PDF of one page object under a page tree whose /Kids and /Count say
// what the case needs, with a correct cross-reference table.
inline std::string pageTreePDF(const std::string& kids, const std::string& count) {
    const std::string content = "BT /F1 12 Tf 72 720 Td (Hello) Tj ET";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + count + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t o : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%EOF\n";
    return pdf;
}

// A PDF of objects 1.. (the first the catalog) with a correct
// cross-reference table.
inline std::string pdfOfObjects(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t o : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%EOF\n";
    return pdf;
}

// One page with a line of text in each of the named fonts, top to bottom;
// the fonts are not embedded, as in a file made where they were installed.
inline std::string textInFontsPDF(const std::vector<std::string>& baseFonts) {
    std::string content = "BT /F0 12 Tf 72 740 Td", fonts;
    for (std::size_t i = 0; i < baseFonts.size(); ++i) {
        if (i) content += " /F" + std::to_string(i) + " 12 Tf 0 -20 Td";
        content += " (Text" + std::to_string(i) + ") Tj";
        fonts += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
    }
    content += " ET";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << " + fonts +
            ">> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    for (const std::string& name : baseFonts)
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" + name + " /Encoding /WinAnsiEncoding >>");
    return pdfOfObjects(objects);
}

}  // namespace zdtest
