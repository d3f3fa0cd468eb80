// Writes the seed corpora of the fuzz targets: small valid inputs made by
// this program's own writers, one folder per target under the folder given.
//   fuzz_seeds <folder>
#include <cairo-pdf.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "ZDModelTestSupport.h"
#include "draw/RTF.h"
#include "foundation/PropertyList.h"
#include "storage/CompoundFileWriter.h"
#include "tests/plugins/import/pdf/PDFTestSupport.h"
#include "tests/plugins/import/tessary/TessaryTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Generates starting inputs in memory or through writers that need a path, and stores them as
// root/target/name, where the target is a folder such as plist_xml or svg. main sets root from its
// argument before anything else runs, then calls one function per family of formats. Those
// functions share only root and the failure count, so none relies on another having run. Most
// bytes pass through put; a writer that only takes a path goes to a temporary file first, which
// slurp reads back. A failed seed is counted and the rest are still made, and main turns the count
// into the exit status.
fs::path root;
int failures = 0;

// Replaces any earlier seed of the same name, so a second run into the same folder refreshes the
// corpus instead of appending to it. Binary mode matters because many seeds hold newline and NUL
// bytes that must land unchanged.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
    // Made on each call, since it does nothing when the folder is already there; callers need not
    // prepare a target's folder. An error here throws rather than adding to the failure count.
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream in a failed state, which makes the write
    // above do nothing, so this one test counts that case as well.
    if (!out) ++failures;
}

// A path that cannot be opened yields an empty string, the same as an empty file, so callers test
// the writer's own result where they need to tell the two apart.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value of every kind, nested.
fnd::Value sampleValue() {
    // This dictionary goes into the result twice, once inside the Items list and once under Inner,
    // so the written lists contain equal containers at different depths. The bytes include 0 and
    // 0xfe, which are not printable text.
    fnd::Dictionary inner{{"flag", fnd::Value(true)}, {"count", fnd::Value(42)}, {"ratio", fnd::Value(0.5)},
                          {"when", fnd::Value(fnd::Date{800000000})}, {"bytes", fnd::Value(fnd::Bytes{0, 1, 0xfe})}};
    fnd::Array list{fnd::Value("one"), fnd::Value("zwei \xc3\xa9"), fnd::Value(fnd::Dictionary(inner)), fnd::Value(-7)};
    return fnd::Value(fnd::Dictionary{{"Name", fnd::Value("Plan")}, {"Items", fnd::Value(list)}, {"Inner", fnd::Value(inner)}});
}

void propertyLists() {
    const fnd::Value v = sampleValue();
    // A second, tiny list of one string and one integer gives a short seed beside the nested one,
    // in XML and binary form.
    const fnd::Value small = fnd::Value(fnd::Array{fnd::Value("a"), fnd::Value(1)});
    if (auto x = fnd::writeXMLPropertyList(v); x.ok()) put("plist_xml", "sample.xml", x.value()); else ++failures;
    if (auto x = fnd::writeXMLPropertyList(small); x.ok()) put("plist_xml", "small.xml", x.value()); else ++failures;
    if (auto b = fnd::writeBinaryPropertyList(v); b.ok()) put("plist_binary", "sample.bplist", b.value()); else ++failures;
    if (auto b = fnd::writeBinaryPropertyList(small); b.ok()) put("plist_binary", "small.bplist", b.value()); else ++failures;
    if (auto t = fnd::writeOpenStepPropertyList(v); t.ok()) put("plist_openstep", "sample.plist", t.value()); else ++failures;
    // Written by hand to reach syntax of string tables: no enclosing braces, a comment, a key with
    // no value (\"Save\"), a \\U escape, and hex data with a space between its digit groups.
    put("plist_openstep", "table.strings", "/* a string table */\n\"Open\" = \"Open\\U2026\";\n\"Save\";\nkey = <0fbe 12>;\n");
    put("plist_openstep", "array.plist", "( a, \"b c\", { k = (1, 2); }, <00ff> )");
    // Integers at and beyond the ends of the signed 64-bit range.
    const fnd::Value ends = fnd::Value(fnd::Array{fnd::Value::unsignedInteger(UINT64_MAX),
                                                  fnd::Value::unsignedInteger(std::uint64_t(INT64_MAX) + 1),
                                                  fnd::Value(INT64_MAX), fnd::Value(INT64_MIN), fnd::Value(-1)});
    // The list runs from 18446744073709551615 and 9223372036854775808, which fit only an unsigned
    // integer, down to the smallest signed one. The cast before the + 1 in the second keeps the
    // addition unsigned; adding to INT64_MAX itself would overflow.
    if (auto x = fnd::writeXMLPropertyList(ends); x.ok()) put("plist_xml", "integers.xml", x.value()); else ++failures;
    if (auto b = fnd::writeBinaryPropertyList(ends); b.ok()) put("plist_binary", "integers.bplist", b.value()); else ++failures;
    // References, comments, CDATA and the forms of the XML declaration and DOCTYPE the quick reader reads.
    put("plist_xml", "markup.xml",
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone=\"yes\"?>\n<!-- before -->\n"
        "<!DOCTYPE plist SYSTEM 'PropertyList-1.0.dtd'>\n<plist version=\"1.0\" >\n<dict >\n"
        "\t<key>a&amp;b&#x1F600;&#233;</key><string>x<!-- in -->y<![CDATA[<z>]]>&lt;&gt;&apos;&quot;</string>\n"
        "\t<key>e</key><string/><key>t</key><true></true><key>d</key><data>AQ ID\nBA==</data>\n"
        "\t<key>n</key><array><integer> 0x1F </integer><real>-0</real><date>2001-01-01T00:00:00Z</date></array>\n"
        "</dict>\n</plist>\n<!-- after -->\n");
    // The text starts with two spaces and holds both a two-byte UTF-8 letter and an escaped
    // ampersand, so whitespace, encoding and references all meet inside one element.
    put("xml_document", "outline.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<outline version=\"3\">\n  <root>\n    <item id=\"1\">"
        "<values><text><p><run><lit>  Caf\xc3\xa9 &amp; tea</lit></run></p></text></values></item>\n  </root>\n</outline>\n");
}

// SVG drawings with lists far longer than a short string (numbers written
// with six decimals, as exporters do), entities, text and reuse.
void svgs() {
    // Fixed six decimals make even small numbers long: 3.5 becomes 3.500000. The largest value
    // passed below is 696.5, so the 32-byte buffer has ample room.
    auto number = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6f", v);
        return std::string(buf);
    };
    std::string points, path = "M 0.000000,0.000000", transform;
    for (int i = 0; i < 200; ++i) {
        // Each point ends in a space, the last one too. For i = 1 this adds \"3.500000,37.000000
        // \"; the remainder keeps y below 200 while x grows steadily.
        points += number(i * 3.5) + "," + number((i * 37) % 200) + " ";
        // The command letter decides how many coordinate pairs must follow: L takes one, Q two and
        // C three. This line writes the letter and the first pair, and the two conditions after it
        // add the rest. For i = 2 the result is \" C 4.500000,2.000000 5.000000,9.000000
        // 5.500000,5.000000\". Changing the letters without the conditions would leave a path with
        // the wrong number of arguments.
        path += (i % 3 == 0 ? " L " : i % 3 == 1 ? " Q " : " C ") + number(i * 2.25) + "," + number(i % 50);
        if (i % 3 >= 1) path += " " + number(i * 2.5) + "," + number((i + 7) % 50);
        if (i % 3 == 2) path += " " + number(i * 2.75) + "," + number((i + 3) % 50);
    }
    // Eight translate and rotate pairs make a list of sixteen functions; the pair for i = 1 is
    // \"translate(1.000000 -1.000000) rotate(5.500000) \".
    for (int i = 0; i < 8; ++i) transform += "translate(" + number(i) + " " + number(-i) + ") rotate(" + number(i * 5.5) + ") ";
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                             "width=\"1000.000000\" height=\"800.000000\" viewBox=\"0.000000 0.000000 1000.000000 800.000000\">";
    put("svg", "lists.svg",
        open + "<polygon points=\"" + points + "\" fill=\"#336699\"/><polyline points=\"" + points +
            "\" fill=\"none\" stroke=\"red\"/><path d=\"" + path + " Z\" transform=\"" + transform + "\"/></svg>");
    // References run both ways through the drawing: the group's style fills with gradient g and
    // the use element draws symbol s. The xlink prefix used by that element is declared in the
    // shared opening tag, so the tag cannot drop it.
    put("svg", "shapes.svg",
        open + "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" "
               "stop-color=\"blue\"/></linearGradient><symbol id=\"s\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></symbol></defs>"
               "<g transform=\"matrix(1.000000 0.000000 0.000000 1.000000 10.000000 20.000000)\" style=\"fill:url(#g);stroke-width:2\">"
               "<rect x=\"1\" y=\"2\" width=\"30\" height=\"20\" rx=\"3\"/><ellipse cx=\"50\" cy=\"50\" rx=\"20\" ry=\"10\"/>"
               "<line x1=\"0\" y1=\"0\" x2=\"40\" y2=\"40\" stroke=\"black\"/><use xlink:href=\"#s\" x=\"100\" y=\"100\"/>"
               "<path d=\"M0 10 A10 10 0 0 1 20 10 S30 0 40 10 T60 10 h5 v5 z\"/></g>"
               "<text x=\"10\" y=\"200\" font-size=\"20\" font-family=\"sans-serif\">Plan <tspan x=\"10\" y=\"230\">B</tspan></text></svg>");
    // The entities are declared in the document's own DOCTYPE, which must come before the root
    // element, hence the shared opening tag is added after it. One entity is used in an attribute
    // value and one in text, beside the predefined &amp;.
    put("svg", "entities.svg",
        "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY who \"World\"><!ENTITY fill \"#00ff00\">]>" + open +
            "<rect width=\"10\" height=\"10\" fill=\"&fill;\"/><text x=\"1\" y=\"20\">Hello &who; &amp; all</text></svg>");
}

// writePortfolio writes to a path, while seeds are stored from bytes, so each document is saved in
// a scratch folder, read back and handed to put. A failed save is counted and skipped before
// anything is read back.
void nativeDocuments() {
    const auto doc = zdtest::buildRichDocument();
    const fs::path scratch = root / ".scratch";
    fs::create_directories(scratch);
    struct Form { const char* name; NativeWriteOptions options; };
    const Form forms[] = {
        {"single.dravel", {NativeFileTypeSingleFile, false, false}},
        {"compressed.dravel", {NativeFileTypeSingleFile, true, false}},
        {"zipped.dravel", {NativeFileTypeZippedSingleFile, false, false}},
    };
    for (const Form& form : forms) {
        const fs::path path = scratch / form.name;
        if (!writePortfolio(*doc.portfolio, path.string(), form.options).ok()) { ++failures; continue; }
        // The seed keeps the form's file name, so the corpus shows which of the three storage
        // forms each file has.
        put("native_file", form.name, slurp(path));
        // The plain list is a property list too: its graphics repeat their
        // styles, which the graphics' read keeps once.
        if (form.options.preferredFileType == NativeFileTypeSingleFile && !form.options.saveCompressed)
            put("plist_xml", "drawing.xml", slurp(path));
    }
    // An empty portfolio stays small, well inside the length bound.
    ZDPortfolio empty;
    empty.addModelAtIndex(0, nullptr);
    for (const Form& form : forms) {
        // The prefix keeps these files apart from the rich document's, which use the same form
        // names in both the scratch folder and the corpus.
        const fs::path path = scratch / (std::string("empty-") + form.name);
        if (!writePortfolio(empty, path.string(), form.options).ok()) { ++failures; continue; }
        put("native_file", path.filename().string(), slurp(path));
    }
    // Packages: the seeds are their data.plist files.
    for (bool compressed : {false, true}) {
        // The casts give both elements the one pointer type that the braced list needs. With the
        // outer loop this makes four packages: rich and empty, each plain and compressed.
        for (const ZDPortfolio* p : {static_cast<const ZDPortfolio*>(doc.portfolio.get()), static_cast<const ZDPortfolio*>(&empty)}) {
            // The portfolio is told apart by its address, so the compressed empty one is named
            // empty-gz.dravel and the plain rich one rich.dravel.
            const std::string name = std::string(p == &empty ? "empty" : "rich") + (compressed ? "-gz" : "") + ".dravel";
            const fs::path path = scratch / name;
            if (!writePortfolio(*p, path.string(), {NativeFileTypePackage, compressed, false}).ok()) { ++failures; continue; }
            // A package is a folder, so only the property list inside it is stored; the
            // native_package target puts such bytes back into a package folder before opening it.
            put("native_package", name + ".data.plist", slurp(path / PackagePropertyListName));
        }
    }
    // The scratch folder sits under root beside the target folders, so it has to go once the last
    // file has been read back. The continue statements above still lead here.
    fs::remove_all(scratch);
}

void rtf() {
    draw::AttributedString text("Plain, bold and \xe2\x80\x9cquoted\xe2\x80\x9d text\tand a tab\nSecond line \xc3\xa9.");
    // The range {7, 4} covers \"bold\", as \"Plain, \" is seven characters long.
    text.setFont(draw::Font::withFamily("Helvetica", 14), {7, 4});
    // Position 16 is the opening quotation mark, and 8 is the six letters plus the two marks
    // counted as characters; in UTF-8 the same stretch takes 12 bytes.
    text.setForegroundColor(draw::Color::deviceRGB(0.8, 0.1, 0.1), {16, 8});
    put("rtf", "written.rtf", draw::writeRTF(text));
    put("rtf", "other.rtf",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1 Courier;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}\\pard\\f0\\fs24 Hello \\b bold\\b0 "
        "{\\i italic} \\cf1 red\\cf0\\par\\uc1\\u8364?\\'e9\\tab\\line \\{\\}\\\\ end}");
}

void urls() {
    // The path holds percent escapes and decodes to /tmp/a b.dravel; a second parameter and a
    // fragment follow it.
    put("url", "open.txt", "zorvdravel://open?path=%2Ftmp%2Fa%20b.dravel&canvas=2#frag");
    put("url", "pref.txt", "zorvdravel:change-preference?key=ZDGridSpacing&value=12");
    // The query has the odd shapes of a parameter: a name with no equals sign, a name with an
    // empty value, and an empty name with a value.
    put("url", "host.txt", "zorvdravel://host/path/x?a&b=&=c");
}

// A small PDF with a path, a ring, text, an image and two gradients, written by cairo.
void pdfs() {
    // cairo opens the output file itself, without going through put, so the folder has to exist
    // before the surface is created.
    fs::create_directories(root / "pdf");
    std::string path = (root / "pdf" / "shapes.pdf").string();
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 200, 200);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, 10, 10, 50, 40);
    cairo_fill(cr);
    cairo_move_to(cr, 10, 100);
    cairo_curve_to(cr, 50, 60, 90, 140, 130, 100);
    cairo_stroke(cr);
    // Both rectangles below are drawn in the same direction, so the default winding rule would
    // fill the inner one as well. Under even-odd the inner square from 115,25 to 145,55 is crossed
    // twice and stays open, which makes the ring. The rule stays set for the later fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 100, 10, 60, 60);
    cairo_rectangle(cr, 115, 25, 30, 30);
    cairo_fill(cr);
    cairo_move_to(cr, 20, 180);
    cairo_show_text(cr, "seed text");
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_set_source_surface(cr, img, 150, 150);
    cairo_paint(cr);
    // The context's source holds its own reference to the image, so this release does not free
    // pixels the PDF still needs.
    cairo_surface_destroy(img);
    // Shadings: a linear gradient filling a triangle, a radial one painted
    // under a clip.
    cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, 100, 100);
    cairo_pattern_add_color_stop_rgb(linear, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(linear, 1, 0, 0, 1);
    cairo_move_to(cr, 10, 120);
    cairo_line_to(cr, 90, 120);
    cairo_line_to(cr, 50, 190);
    cairo_close_path(cr);
    cairo_set_source(cr, linear);
    cairo_fill(cr);
    cairo_pattern_destroy(linear);
    cairo_pattern_t* radial = cairo_pattern_create_radial(150, 100, 0, 150, 100, 30);
    cairo_pattern_add_color_stop_rgb(radial, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(radial, 1, 0, 0.5, 0);
    cairo_arc(cr, 150, 100, 30, 0, 6.28318);
    // The clip is never lifted, so the radial gradient has to stay the last thing drawn: anything
    // added after it would show only inside this circle. Clipping also uses up the arc's path.
    cairo_clip(cr);
    cairo_set_source(cr, radial);
    cairo_paint(cr);
    cairo_pattern_destroy(radial);
    cairo_destroy(cr);
    // The context goes first because it holds a reference to the surface. Dropping the last
    // reference finishes the surface, and only then is the PDF complete on disk.
    cairo_surface_destroy(s);
    // A page tree claiming far more pages than it holds (nothing readable),
    // and the same tree told right.
    put("pdf", "page-count-without-pages.pdf", zdtest::pageTreePDF("3 0 R", "100000"));
    put("pdf", "one-page-tree.pdf", zdtest::pageTreePDF("3 0 R", "1"));
}

// Graphs cut short: in the body, inside a quoted string, an attribute list,
// an HTML label and a subgraph (the whole graphs come from the fixtures).
void dots() {
    put("dot", "cut-body.gv", "digraph G {\n  a -> b;\n  b -> c");
    put("dot", "cut-quoted.gv", "digraph G {\n  a [label=\"one\n  two");
    // Ends right after an equals sign, so the attribute has a name but no value and the list has
    // no closing bracket.
    put("dot", "cut-attributes.gv", "graph {\n  a -- b [color=red, style=");
    put("dot", "cut-html.gv", "digraph {\n  t [label=<<table><tr><td>x</td>");
    // Three braces open and two close: cluster_0 and cluster_1 are complete, and the graph itself
    // is what remains open at the end.
    put("dot", "cut-subgraph.gv", "digraph {\n  subgraph cluster_0 {\n    a -> b\n  }\n  subgraph cluster_1 { c\n}\n");
}

// Compound files: one made by our writer (mini stream, storage, times) and
// the smaller binary Visio drawings of the shared fixtures.
void compoundFiles() {
    cfb::CompoundFileWriter w;
    std::uint32_t stream = 0, storage = 0, inner = 0;
    w.createChildStream(0, cfb::widen("VisioDocument"), stream);
    // The storage's handle is the parent of the next stream, so the storage has to be created
    // before it. Parent 0 in the other calls is the root.
    w.createChildStorage(0, cfb::widen("Sub"), storage);
    w.createChildStream(storage, cfb::widen("Inner"), inner);
    // The sizes fall on either side of the 4096-byte limit under which compound files keep a
    // stream in the mini stream: the 300 bytes go there and the 5000 take ordinary sectors.
    const std::string big(5000, 'b'), small(300, 's');
    w.writeStream(stream, big.data(), big.size());
    w.writeStream(inner, small.data(), small.size());
    w.setTimes(storage, 1700000000, 1700000100);
    const fs::path made = root / "made.cfb";
    if (w.write(made.string()) != cfb::StatusOK) ++failures;
    put("visio_cfb", "made.cfb", slurp(made));
    fs::remove(made);
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty iteration, so
    // these seeds are then absent without counting as failures. The size limit of 65536 bytes is
    // inclusive.
    for (const auto& e : fs::directory_iterator(ZD_VISIO_BINARY_SEEDS, ec))
        if (e.path().extension() == ".vsd" && fs::file_size(e.path()) <= 65536)
            put("visio_cfb", e.path().filename().string(), slurp(e.path()));
    // The helper reads whole files: the small binary and zipped drawings.
    for (const auto& e : fs::directory_iterator(ZD_VISIO_BINARY_SEEDS, ec)) {
        // One drawing can feed several targets. A .vsdx of 40000 bytes goes to both visio_helper
        // and visio_vsdx, one of 200000 bytes only to visio_vsdx, and a small .vsd goes to
        // visio_helper besides the copy made by the loop above.
        const std::string ext = e.path().extension().string();
        if ((ext == ".vsd" || ext == ".vsdx") && fs::file_size(e.path()) <= 65536)
            put("visio_helper", e.path().filename().string(), slurp(e.path()));
        // The package reader takes the zipped drawings, large ones too (their size is its subject).
        if (ext == ".vsdx") put("visio_vsdx", e.path().filename().string(), slurp(e.path()));
    }
}

// Metafile pictures for the helper's metafile mode: an enhanced metafile
// with one rectangle, and a placeable Windows metafile with one rectangle.
void visioMetafiles() {
    std::string emf;
    // Appends the lowest byte first, whatever the machine's own byte order: 88 becomes 58 00 00 00
    // in hex. Metafiles are little-endian, unlike the PSD seeds further down.
    auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
    };
    auto put16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 255);
        s += static_cast<char>(v >> 8);
    };
    // The lengths in this list must match what is written. The first record takes 14 values, 4 raw
    // bytes and 7 more values, so 56 + 4 + 28 = 88 bytes, and with the records of 24 and 20 bytes
    // the file comes to 132. Adding a record means changing the total and the record count of 3 as
    // well.
    for (std::uint32_t v : {1u, 88u, 0u, 0u, 100u, 100u, 0u, 0u, 2540u, 2540u, 0x464D4520u, 0x10000u, 132u, 3u}) put32(emf, v);
    // The explicit length keeps the three NUL bytes; without it the string would end after the
    // first byte and every later field would shift.
    emf += std::string("\x01\x00\x00\x00", 4);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 320u, 240u}) put32(emf, v);
    for (std::uint32_t v : {43u, 24u, 10u, 10u, 90u, 90u}) put32(emf, v);
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(emf, v);
    put("visio_metafile", "rectangle.emf", emf);

    std::string records;
    // A record starts with its own length in 16-bit words, counting the two words of that length
    // and the one of the function number, hence the 3. Four parameters give a length of 7.
    auto record = [&](std::uint16_t function, std::initializer_list<std::uint16_t> params) {
        put32(records, static_cast<std::uint32_t>(3 + params.size()));
        put16(records, function);
        for (std::uint16_t p : params) put16(records, p);
    };
    record(0x020B, {0, 0});
    record(0x020C, {1440, 1440});
    // The first parameter is the number of points and the pairs after it are their coordinates, so
    // 3 must be followed by exactly six values.
    record(0x0324, {3, 100, 100, 1300, 200, 700, 1300});  // polygon
    record(0x041B, {1300, 1300, 140, 140});
    record(0x0000, {});
    std::string wmf;
    put32(wmf, 0x9AC6CDD7u);
    for (std::uint16_t v : {0, 0, 0, 1440, 1440, 1440}) put16(wmf, v);
    put32(wmf, 0);
    // The checksum is the exclusive or of the ten words written so far (4 + 12 + 4 = 20 bytes), so
    // it must be computed before it is appended and again after any change to them. Here 0xCDD7
    // and 0x9AC6 give 0x5711, and the three equal 1440s leave one 0x05A0, for 0x52B1. Going
    // through unsigned char keeps bytes above 127 from being sign-extended into the high half.
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(wmf[i]) | static_cast<unsigned char>(wmf[i + 1]) << 8);
    put16(wmf, checksum);
    for (std::uint16_t v : {1, 9, 0x300}) put16(wmf, v);
    // The length is in words and includes the 9 of this header. The five records take 5 + 5 + 10 +
    // 7 + 3 = 30 words, giving 39, which is why they are built before the header.
    put32(wmf, static_cast<std::uint32_t>(9 + records.size() / 2));
    put16(wmf, 0);
    // This is the length in words of the longest record, the polygon with 3 + 7; a longer record
    // added above would have to raise it.
    put32(wmf, 10);
    put16(wmf, 0);
    put("visio_metafile", "rectangle.wmf", wmf + records);
}

// The hand-written Visio XML drawings and stencil of the plug-in's tests.
void visioDocuments() {
    for (const char* name : {"flowchart.vdx", "shapes.vsx"}) put("visio_vdx", name, slurp(fs::path(ZD_VISIO_SEEDS) / name));
}

// Objective-C headers and a project file.
void objc() {
    // Mixes declarations that are awkward to scan: an array of pointers sharing a line with a
    // plain int, a function pointer, a class method with no return type, and a category with
    // comments beside it.
    put("objc", "shape.h",
        "#import <Foundation/Foundation.h>\n@class Other;\n@protocol Drawable <NSObject>\n- (void)draw;\n@end\n"
        "@interface Shape : NSObject <Drawable> {\n    int width, *heights[2];\n    void (*callback)(int);\n}\n"
        "- (id)initWithWidth:(int)w height:(int)h;\n+ shape;\n@end\n"
        "@interface Shape (Sizing) /* note */\n- (void)sizeToFit; // more\n@end\n");
    // The objects form a chain from the root: project R names main group M, M holds group G and
    // framework F, and G holds header H. The header's place depends on its parent, Model/Shape.h,
    // while the framework is placed relative to SDKROOT.
    put("objc", "project.pbxproj",
        "// !$*UTF8*$!\n{ archiveVersion = 1; objects = { R = { isa = PBXProject; mainGroup = M; };\n"
        "M = { isa = PBXGroup; children = (G, F); sourceTree = \"<group>\"; };\n"
        "G = { isa = PBXGroup; name = Model; path = Model; children = (H); sourceTree = \"<group>\"; };\n"
        "H = { isa = PBXFileReference; path = Shape.h; sourceTree = \"<group>\"; };\n"
        "F = { isa = PBXFileReference; lastKnownFileType = wrapper.framework; path = Kit.framework; sourceTree = SDKROOT; };\n"
        "}; rootObject = R; }\n");
}

// An EOModel index and an entity.
void eomodels() {
    // The names A and B match the entity files the eomodel target writes beside the index; the
    // third entity has a class name but no name.
    put("eomodel", "index.eomodeld", "{ entities = ( { name = A; className = Order; }, { name = B; }, { className = C; } ); }");
    // The eomodel target uses one input both as the index and as A.plist, so this seed carries an
    // entities list along with an entity's own properties. Relationship a is left out of
    // classProperties, while b is in it.
    put("eomodel", "entity.plist",
        "{ entities = ( { name = A; } ); classProperties = ( id, b ); relationships = ( { name = b; destination = B; "
        "isMandatory = Y; }, { name = a; destination = A; } ); }");
}

// ibtool's output for a window with a button, in XML and old-style form.
void nibs() {
    const char* text =
        "{ \"com.apple.ibtool.document.objects\" = { \"-2\" = { class = NSObject; className = App; };"
        " \"-1\" = { class = FirstResponder; }; 5 = { class = NSWindowTemplate; title = Main; contentRectSize = \"{200, 100}\"; };"
        " 6 = { class = NSView; frameOrigin = \"{0, 0}\"; frameSize = \"{200, 100}\"; };"
        " 7 = { class = NSButton; frameOrigin = \"{10, 10}\"; frameSize = \"{80, 30}\"; }; 8 = { class = NSButtonCell; title = Go; gButtonCellType = 3; };"
        " 9 = { class = NSMatrix; frameOrigin = \"{100, 10}\"; frameSize = \"{60, 40}\"; cellSize = \"{30, 20}\"; intercellSpacing = \"{0, 0}\"; };"
        " 10 = { class = NSButtonCell; }; 11 = { class = NSButtonCell; }; };"
        " \"com.apple.ibtool.document.hierarchy\" = ( { \"object-id\" = \"-2\"; label = Owner; }, { \"object-id\" = \"-1\"; },"
        " { \"object-id\" = 5; children = ( { \"object-id\" = 6; children = ( { \"object-id\" = 7; children = ( { \"object-id\" = 8; } ); },"
        " { \"object-id\" = 9; children = ( { \"object-id\" = 10; }, { \"object-id\" = 11; } ); } ); } ); } );"
        " \"com.apple.ibtool.document.connections\" = { a = { \"source-id\" = 7; \"destination-id\" = \"-2\"; type = IBCocoaActionConnection; label = go; };"
        " b = { \"source-id\" = \"-2\"; \"destination-id\" = 9; type = IBCocoaOutletConnection; label = matrix; };"
        " c = { \"source-id\" = 10; type = IBCocoaActionConnection; label = pick; }; }; }";
    put("nib", "window.plist", text);
    // The XML seed is converted from the old-style text, so the two hold the same objects and the
    // text is kept in one place. If either step fails, this seed is left out without being
    // counted.
    if (auto v = fnd::readOpenStepPropertyList(text))
        if (auto xml = fnd::writeXMLPropertyList(*v)) put("nib", "window.xml", *xml);
}

// A DiagramText with every kind of record, and an archived grey bitmap.
void diagrams() {
    // The first text contains an escaped brace, so finding its end by counting braces works only
    // if \\} is passed over. The line and the group refer by number to symbols defined before
    // them.
    put("diagram", "DiagramText",
        "# seed\nsnapToGrid\ngridSize 9\nsymbol 1\n\tshape \"Circle\"\n\tlocation 10 10\n\tsize 60 40\n\tframed\n"
        "\trtfText {\\rtf1 {\\b a\\}} b}\n\tlayer 3\nend\nvertex 2\n\tlocation 100 80\nend\n"
        "symbol 4\n\tshape \"Parallelogram\"\n\tlocation 200 10\n\tsize 60 40\n\trotationAngle 30\nend\n"
        "line 5\n\tfrom 1\n\tto 4\n\t7\n\t2\n\theadType arrow\n\tlineType dash\n\trtfText {\\rtf1 l}\n\tlabelPosition 0.3\nend\n"
        "group 6\n1\n4\n2\n\tlocked\nend\n");
    // The length is given because the data holds a NUL after the class name, where a plain C
    // string would stop. It must be recounted whenever the literal changes.
    std::string bitmap("\x04\x0bstreamtyped\x84\x10NXBitmapImageRep\x00\x84\x84\x07iisssss\x02\x02\x01\x01\x08is\x02ss[4c]", 56);
    bitmap.append("\x10\x20\x30\x40\x00\xff\xff\xff\xff", 9);
    put("diagram", "bitmap", bitmap);
    // A colour list of one RGB and one grey colour, followed by a text that uses them.
    std::string colours("\x04\x0bstreamtyped\x84\x84\x84\x0bNSColorList\x00\x84\x01+\x03Red"
                        "\x84\x04" "ffff\x83\x00\x00\x80\x3f\x00\x00\x83\x00\x00\x80\x3f"
                        "\x84\x02" "ff\x83\x00\x00\x00\x3f\x01", 64);
    // Indexes 1 and 0 together use both entries of the list. In the literal above, \"ffff\" and
    // \"ff\" are separate pieces because f is a hex digit and would otherwise be taken into the
    // escape before it.
    put("diagram", "Colors.clr", colours + "\nsymbol 1\n\tfillColor colorIndex 1\n\tframeColor colorIndex 0\nend\n");
}

// Outliner documents: nested with styles, summaries and notes; flat with ranks; gzip-compressed.
void outlines() {
    using namespace tessary_test;
    // The parent's number and duration are empty while its children hold 2 and 4, and 3600 and
    // 7200, so the summarised columns have values to work on: an average of 3 and a sum of 10800.
    // The cells follow the order of the columns, and one child has a date that is not a date.
    const std::string nested = document(
        "<named-styles><style name=\"S\"><value key=\"font/weight\">bold</value></style></named-styles>"
        "<columns outline-column=\"t\">" +
        column("id=\"c\" type=\"number\" summary=\"average\"", "Cost", "<formatter>#,##0.00</formatter>") +
        column("id=\"t\" type=\"text\"", "Topic", "<style><inherited-style name=\"S\"/></style>") +
        column("id=\"d\" type=\"duration\" summary=\"sum\"", "Time", "<formatter hours-per-day=\"8\"/>") +
        column("id=\"w\" type=\"date\"", "Due", "<formatter type=\"date\" date=\"short\" time=\"short\"/>") +
        column("id=\"n\" type=\"text\" is-note-column=\"yes\"", "Notes") +
        "</columns><settings><base-style><style><value key=\"font/size\">11</value></style></base-style></settings>"
        "<root><style/><style><value key=\"font/fill\">#336699</value></style>" +
        item("<number/>" + txt("Plan &amp; do") + "<duration/><date>2024-01-02 03:04:05 +0000</date>",
             {item("<number>2</number>" + txt("a<cell name=\"x\"/>") + "<duration>3600</duration><date/>"),
              item("<number>4</number>" + txt("b") + "<duration>7200</duration><date>bad</date>", {}, "note")},
             "top note") +
        "</root>");
    put("outliner", "nested.xml", nested);
    // Here nesting comes from parent-id rather than from the markup: item 2 belongs to item 1, and
    // item 3 names a parent, 9, that does not exist.
    put("outliner", "flat.xml",
        document("<columns>" + column("id=\"t\" type=\"text\"", "T") + "</columns><items><style/>"
                 "<item id=\"1\" rank=\"2\">" + txt("one") + "</item><item id=\"2\" parent-id=\"1\" rank=\"1\">" +
                 txt("two") + "</item><item id=\"3\" parent-id=\"9\">" + txt("lost") + "</item></items>"));
    if (auto gz = gzipCompress(nested)) put("outliner", "nested.xml.gz", *gz);
}

// PSD files as the export writes their merged image: a 2 x 2 RGB picture
// with alpha, raw and PackBits.
void psds() {
    // Appends the highest byte first, as PSD files require: the value 2 in four bytes becomes 00
    // 00 00 02.
    auto be = [](std::string& out, unsigned value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    auto header = [&](unsigned channels) {
        std::string h = "8BPS";
        be(h, 1, 2);
        h.append(6, '\0');
        be(h, channels, 2);
        be(h, 2, 4);  // height
        be(h, 2, 4);  // width
        be(h, 8, 2);
        be(h, 3, 2);  // RGB
        be(h, 0, 4);  // colour mode data
        be(h, 0, 4);  // image resources
        be(h, 0, 4);  // layer and mask information
        return h;
    };
    // After the compression field 0 the picture follows one whole channel at a time, four bytes
    // for the 2 x 2 pixels. Channel 1 is 60, 61, 62, 63, so a mixed-up channel or pixel would show
    // in the values.
    std::string raw = header(4);
    be(raw, 0, 2);
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < 4; ++i) raw.push_back(static_cast<char>(channel * 60 + i));
    put("psd", "raw.psd", raw);
    std::string packed = header(3);
    be(packed, 1, 2);
    // PackBits data starts with a table of packed lengths for all rows of all channels, 3 x 2 = 6
    // here, before any row's data.
    for (int row = 0; row < 6; ++row) be(packed, 2, 2);  // two bytes per packed row
    // A count of -1 means that the next byte is repeated twice, which fills a row two pixels wide;
    // the rows hold 0, 40, 80 and so on up to 200.
    for (int row = 0; row < 6; ++row) { packed.push_back(static_cast<char>(-1)); packed.push_back(static_cast<char>(row * 40)); }
    put("psd", "packbits.psd", packed);
    // A header claiming a picture far larger than the file, with a
    // compression the reader does not know: refused before anything is made.
    std::string unknown = header(3);
    // Offset 14 is where the height starts, after the signature (4), version (2), padding (6) and
    // channel count (2), and the 8 bytes replace height and width together. The explicit length
    // keeps the NULs.
    unknown.replace(14, 8, std::string("\0\0\x74\x02\0\0\x40\x22", 8));
    be(unknown, 0x300, 2);
    unknown.append(7, '\0');
    put("psd", "unknown-compression.psd", unknown);
}

void libraryAnswers() {
    put("library_json", "search.json",
        R"({"results":[{"name":"Arrows","id":"a1","image":"/i/a1.png","size":1024,"tags":["x",1.5e3,true,null]}]})");
    put("library_json", "nested.json", R"([[{"a":"\u00e9\n"}],-0.0,{}])");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    propertyLists();
    svgs();
    nativeDocuments();
    rtf();
    urls();
    pdfs();
    dots();
    visioDocuments();
    visioMetafiles();
    compoundFiles();
    objc();
    eomodels();
    nibs();
    diagrams();
    outlines();
    psds();
    libraryAnswers();
    if (failures) std::fprintf(stderr, "fuzz_seeds: %d seeds could not be written\n", failures);
    // The status is 2 for a wrong command line, 1 when a seed was counted as failed, and 0
    // otherwise.
    return failures ? 1 : 0;
}
