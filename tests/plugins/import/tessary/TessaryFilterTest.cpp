// Loading outline documents by type (plain, package, zipped, compressed,
// encrypted), the filter's template rows and automatic mapping, scripted
// settings, the whole import, and the plug-in's classes found by name.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "TessaryTestSupport.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "ZorvFoundation/ZFPreference.h"
#include "kit/Alert.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/TestHooks.h"
#include "kit/View.h"
#include "plugins/import/tessary/TessaryReader/ZDOutlinerXMLConverter.h"
#include "plugins/import/tessary/TessaryReader/ZDTessaryFilter.h"

namespace fs = std::filesystem;
using namespace tessary_test;

namespace {

// Columns are known by their position as a string: Topic is "0", Owner "1", Done "2", Notes "3".
// Done is a checkbox column, which is why the tests below expect the usable columns to be "0", "1"
// and "3". Two items, "Plan" over "Draft", give two shapes joined by one line when imported, so
// adding an item here changes the counts checked further down.
const std::string Outline = document(
    "<columns outline-column=\"t\">" + column("id=\"t\" type=\"text\"", "Topic") + column("id=\"o\" type=\"text\"", "Owner") +
    column("id=\"k\" type=\"checkbox\"", "Done") + column("id=\"n\" type=\"text\" is-note-column=\"yes\"", "Notes") +
    "</columns><root>" + item(txt("Plan") + txt("Ann") + "<checkbox>yes</checkbox>", {item(txt("Draft") + txt("Bo"))}, "first") +
    "</root>");

// The fixture owns one scratch directory, made before a test and removed with its contents after
// it. It looks after files and nothing else: hooks, prompters, application services and
// preferences are process-wide, so a test that sets one puts it back itself.
class TessaryFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // A name with a slash makes the folders on the way, so "Pack.tyxline/contents.xml" produces a
    // package directory. The returned path is that of the inner file, not of the package; callers
    // that need the package build its path from dir or cut this one short.
    std::string write(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file closed before a test hands the path to a loader. Binary mode keeps compressed
        // bytes as they are.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Builds an archive whose member names are taken as given, including one that climbs out with
    // "..". Checks here are EXPECT and not ASSERT because an ASSERT needs a function returning
    // void.
    std::string zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
        fs::path p = dir / name;
        int err = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_TRUE(z);
        for (const auto& [n, bytes] : members) {
            // The final 0 leaves the buffer with the caller, and libzip reads it when the archive
            // is closed, not here. The loop therefore binds the members by reference; a copy made
            // per turn would be gone by the time zip_close reads it.
            zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
            EXPECT_GE(zip_file_add(z, n.c_str(), s, ZIP_FL_OVERWRITE), 0);
        }
        // The archive is written to disk at this call, so a member that cannot be stored may show
        // up as a failure here and not at zip_file_add.
        EXPECT_EQ(zip_close(z), 0);
        return p.string();
    }
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the path, which works because TearDown empties it between them.
    fs::path dir = fs::temp_directory_path() / ("zd-tessary-" + std::to_string(::getpid()));
};

// A template file: a shape with the given texts (one shape per text when
// shapes is true, else one shape holding the first text) above a child.
std::string writeTemplate(const fs::path& path, const std::vector<std::string>& texts, int layoutType = 1) {
    // Each text gets a shape of its own, and each shape after the first hangs from the first by a
    // line. {"Who", "What"} thus gives two shapes and one line, with "Who" as the parent; {"Who"}
    // gives a single shape and no line.
    auto portfolio = std::make_shared<ZDPortfolio>();
    auto canvas = portfolio->addModelAtIndex(0, nullptr);
    double y = 0;
    std::shared_ptr<ShapedGraphic> first;
    for (const auto& t : texts) {
        auto s = std::make_shared<ShapedGraphic>();
        s->setBounds({0, y, 100, 40}, nullptr);
        s->textArea()->setTextContents(t, nullptr);
        canvas->addGraphic(s, 0, nullptr);
        if (!first) first = s;
        else {
            auto line = std::make_shared<LineGraphic>();
            canvas->addGraphic(line, 0, nullptr);
            // The tail is the parent and the head the child. This direction makes the first text
            // the style of the top level and the second that of its children, which the scripted
            // import relies on.
            line->setTail(first.get(), nullptr);
            line->setHead(s.get(), nullptr);
        }
        // Shapes are 40 high and start 100 apart, so two of them reach from 0 to 140. The preview
        // test counts on this size of about 100 x 140.
        y += 100;
    }
    // The layout settings are a copy: changing them has no effect on the canvas until
    // setLayoutInfo puts them back. The layout type set here is looked for on the imported canvas
    // later.
    LayoutInfo info = canvas->layoutInfo();
    info.layoutType = layoutType;
    info.hierarchicalOrientation = 1;
    canvas->setLayoutInfo(info, nullptr);
    // The file is written in the native format from the portfolio's property list, so the tests
    // read their templates through the same reader as real documents. A failure is reported but
    // the path is still returned.
    EXPECT_TRUE(writeNativeDocument(portfolio->propertyListRepresentation(), path.string(), {}));
    return path.string();
}

}  // namespace

TEST_F(TessaryFiles, TypesAndRoadsTable) {
    const std::string xml = Outline;
    auto gz = gzipCompress(xml);
    ASSERT_TRUE(gz);
    // The two flags are separate on purpose: "words.ty3" loads without error and yet gives no
    // outline. Package rows write contents.xml and then cut the returned path to the length of the
    // package's own path, so ".../Pack.tyxline/contents.xml" becomes ".../Pack.tyxline". The files
    // are made while the table is being initialized, so they exist before the first load.
    struct Case {
        std::string path;
        std::string type;
        bool ok;
        bool outline;
    } cases[] = {
        {write("plain.ty3", xml), fnd::TypeTessaryTy3, true, true},
        {write("plain.gz.ty3", *gz), fnd::TypeTessaryTy3, true, true},
        {write("Pack.tyxline/contents.xml", xml).substr(0, (dir / "Pack.tyxline").string().size()), fnd::TypeTessaryTyxline, true, true},
        {zip("zipped.tyxline", {{"Doc.tyxline/contents.xml", xml}}), fnd::TypeTessaryTyxline, true, true},
        {zip("flatzip.tyline", {{"contents.xml", *gz}}), fnd::TypeTessaryTyline, true, true},
        {write("p3.ty3/contents.xml", xml).substr(0, (dir / "p3.ty3").string().size()), fnd::TypeTessaryTy3Package, true, true},
        {write("v3.ty3", xml), "Tessary v3", true, true},
        {write("words.ty3", "no outline here"), fnd::TypeTessaryTy3, true, false},
        {write("other.txt", xml), "public.plain-text", false, false},
        {"https://example.com/remote.ty3", "Tessary v3", false, false},
        {(dir / "missing.ty3").string(), fnd::TypeTessaryTy3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " as " + c.type);
        // A fresh importer for each row keeps an outline left by one row from satisfying the next.
        DPOutlinerImport imp;
        auto status = imp.loadOutline(c.path, c.type);
        EXPECT_EQ(status.ok(), c.ok) << (status.ok() ? "" : status.error().localizedDescription);
        EXPECT_EQ(imp.outlineDictionary().has_value(), c.outline);
        // The importer holds a file URL only during a load; it has to be cleared after a failure
        // as well as after a success.
        EXPECT_TRUE(imp.fileURL().empty());
        // The missing-file row is left out by its type. The plain-text row is one that stays in,
        // and its error must carry the path it was given under the URL key.
        if (!c.ok && c.type != fnd::TypeTessaryTy3) {
            auto url = status.error().userInfo.find("NSURLErrorKey");
            // This has to be an ASSERT, since the next line dereferences the iterator.
            ASSERT_NE(url, status.error().userInfo.end());
            EXPECT_EQ(url->second.stringValue(), c.path);
        }
    }
}

TEST_F(TessaryFiles, EncryptedAndDamagedArchivesFailWithTheirReasons) {
    DPOutlinerImport imp;
    // The name and the type are those of a plain document, so the loader has to recognize the
    // encryption from the leading bytes alone. The length is given explicitly so that exactly
    // these 15 bytes go into the string.
    std::string envelope("\x30\x80\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x03\xa0\x80", 15);
    auto status = imp.loadOutline(write("secret.ty3", envelope + "ciphertext"), fnd::TypeTessaryTy3);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().localizedDescription, "This document is encrypted.");
    EXPECT_EQ(status.error().recoverySuggestion,
              "Unable to open document. \u201csecret.ty3\u201d is protected by a password, and password-protected outline "
              "documents cannot be opened.");
    write("Locked.tyxline/contents.xml", Outline);
    // The contents beside it are a readable outline, so it is the presence of encryption.xml that
    // must make the load fail. The same importer is used for the three loads, so an earlier
    // refusal must not get in the way of the next.
    write("Locked.tyxline/encryption.xml", "<encryption/>");
    EXPECT_FALSE(imp.loadOutline((dir / "Locked.tyxline").string(), fnd::TypeTessaryTyxline));
    // A zip whose member would land outside the archive is refused, not unpacked.
    auto unsafe = imp.loadOutline(zip("evil.tyxline", {{"../contents.xml", Outline}}), fnd::TypeTessaryTyxline);
    ASSERT_FALSE(unsafe);
    // The domain shows that the unzip step refused the archive, and tells this failure from the
    // encryption refusals above.
    EXPECT_EQ(unsafe.error().domain, "ZorvUnzipErrorDomain");
}

// No password can open an encrypted document here (its scheme is not
// read), so none is asked for: the load is refused at once with a reason
// naming the file, whether the load may ask or not, on any thread.
TEST_F(TessaryFiles, AnEncryptedDocumentIsRefusedAtOnceNamingItsFile) {
    write("Locked.tyxline/contents.xml", Outline);
    write("Locked.tyxline/encryption.xml", "<encryption/>");
    const std::string locked = (dir / "Locked.tyxline").string();
    int asked = 0;
    // The prompter is static and holds a reference to the local counter, so it is taken away at
    // the end of the test. It would answer with a password if asked, which lets the count show
    // that the refusal came without a question.
    DPOutlinerImport::setPasswordPrompter([&](const std::string&, const std::string&, const std::optional<std::string>&) {
        ++asked;
        return std::optional<std::string>("secret");
    });
    const struct {
        const char* what;
        std::string path;
        bool interaction, otherThread;
    } cases[] = {
        {"interaction allowed", locked, true, false},
        {"named with a trailing slash", locked + "/", true, false},
        {"from another thread", locked, true, true},
        {"no interaction allowed", locked, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        DPOutlinerImport imp;
        imp.setUserInteractionAllowed(c.interaction);
        fnd::Status status;
        if (c.otherThread) {
            // The thread is joined without turning the main run loop. That works because the
            // refusal needs nothing from the main thread; a load that stopped to prompt would wait
            // for a loop that nobody runs. The join also makes the status written by the thread
            // safe to read here.
            std::thread loader([&] { status = imp.loadOutline(c.path, fnd::TypeTessaryTyxline); });
            loader.join();
        } else {
            status = imp.loadOutline(c.path, fnd::TypeTessaryTyxline);
        }
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().localizedDescription, "This document is encrypted.");
        // The suggestion is the same for the path ending in a slash, so the name has to be taken
        // from the last real component: "Locked.tyxline/" must not give an empty name.
        EXPECT_EQ(status.error().recoverySuggestion,
                  "Unable to open document. \u201cLocked.tyxline\u201d is protected by a password, and "
                  "password-protected outline documents cannot be opened.");
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(imp.fileURL().empty());
    }
    DPOutlinerImport::setPasswordPrompter(nullptr);
}

// The importer's own password prompt (its key-source operation) names the
// file being loaded and runs on the main thread, a caller on another thread
// waiting for the answer; cancelled, it answers none with the cancel error.
TEST_F(TessaryFiles, ThePasswordPromptRunsOnTheMainThread) {
    std::vector<std::string> titles;
    bool onMain = false;
    std::optional<std::string> answer;
    // The answer is captured by reference, so one prompter serves both parts of the test: a
    // password inside the loop, and an empty optional, meaning cancelled, after it.
    DPOutlinerImport::setPasswordPrompter([&](const std::string& title, const std::string&, const std::optional<std::string>&) {
        titles.push_back(title);
        onMain = fnd::RunLoop::isMainThread();
        return answer;
    });
    for (bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "another thread" : "the main thread");
        // The recorded values are reset for each turn, so the second turn cannot pass on what the
        // first one left behind.
        titles.clear();
        onMain = false;
        answer = std::string("secret");
        DPOutlinerImport imp;
        std::optional<std::string> password;
        fnd::Error error;
        if (otherThread) {
            // The flag is set after the password has been stored, so once the loop below sees it
            // the prompt has been answered. It is atomic because two threads use it.
            std::atomic<bool> done{false};
            std::thread asker([&] {
                password = imp.promptForPassword(1, std::nullopt, &error);
                done = true;
            });
            // The prompt is carried out on the main thread while the asking thread waits for it.
            // The main loop must therefore be kept turning until the answer is in; joining
            // straight away would leave both threads waiting for each other.
            auto& loop = fnd::RunLoop::main();
            while (!done) loop.runOnce(fnd::DefaultRunLoopMode, loop.clock()->now() + 0.05, 0.05);
            asker.join();
        } else {
            password = imp.promptForPassword(1, std::nullopt, &error);
        }
        EXPECT_EQ(password, std::optional<std::string>("secret"));
        EXPECT_EQ(titles.size(), 1u);
        EXPECT_TRUE(onMain);
    }
    answer.reset();
    DPOutlinerImport imp;
    fnd::Error error;
    EXPECT_FALSE(imp.promptForPassword(1, std::nullopt, &error));
    EXPECT_TRUE(error.isUserCancelled());
    DPOutlinerImport::setPasswordPrompter(nullptr);
}

TEST_F(TessaryFiles, TemplateRowsAndAutomaticMapping) {
    ZDTessaryFilter filter;
    filter.setFileType(fnd::TypeTessaryTy3);
    ASSERT_TRUE(filter.setCurrentTemplate(writeTemplate(dir / "t.dvtemplate", {"Owner", "Anything", "Owner"})));
    ASSERT_TRUE(filter.importer().loadOutline(write("o.ty3", Outline), fnd::TypeTessaryTy3));
    // Setup's column step, by hand (the file is loaded above).
    auto& imp = filter.importer();
    // This fills in what loading alone does not set: the columns that can supply text, their
    // titles, and which of them hold the topic and the notes. "2" is missing because it is the
    // checkbox column.
    imp.validColumns() = {"0", "1", "3"};
    imp.validColumnTitles() = {{"0", "Topic"}, {"1", "Owner"}, {"3", "<Notes>"}};
    imp.outlineColumnIdentifier = "0";
    imp.notesColumnIdentifier = "3";
    // Builds the rows and the first mapping from the current template's texts and the importer's
    // columns, so the template and the columns must both be set before the call.
    filter.findUniqueArraysOfText();
    // "Owner" matches a title; "Anything" is a shape's only text: the topic; the
    // repeated "Owner" is one row; the notes row comes last.
    EXPECT_EQ(imp.styleFields(), (std::vector<std::string>{"Owner", "Anything", "<Notes>"}));
    EXPECT_EQ(imp.mappingDictionary(),
              (std::map<std::string, std::string>{{"Owner", "1"}, {"Anything", "0"}, {"<Notes>", "3"}}));
    EXPECT_EQ(filter.columnChoiceTitles(), (std::vector<std::string>{"Topic", "Owner", "<Notes>", "<as is>"}));
    // Choices are positions in the list of titles, not column identifiers. For Owner the two
    // agree, but the notes column, identifier "3", stands at position 2, and position 3 is "<as
    // is>".
    EXPECT_EQ(filter.columnChoiceForRow(0), 1u);
    filter.setColumnChoiceForRow(0, 3);  // "<as is>"
    EXPECT_EQ(filter.columnChoiceForRow(0), 3u);
    // count is used because indexing the map would insert the missing entry. Choosing "<as is>"
    // removes the row from the mapping; it does not map it to an empty column.
    EXPECT_FALSE(imp.mappingDictionary().count("Owner"));
}

TEST_F(TessaryFiles, ShapesWithSeveralTextsTakeTheFreeColumnsInOrder) {
    ZDTessaryFilter filter;
    // One shape holding two texts is made of a shape and a label-free second shape here:
    // two shapes with a text each are two rows, each its shape's only text.
    ASSERT_TRUE(filter.setCurrentTemplate(writeTemplate(dir / "t.dvtemplate", {"", "x"})));
    auto& imp = filter.importer();
    imp.validColumns() = {"0", "1"};
    imp.validColumnTitles() = {{"0", "Topic"}, {"1", "Owner"}};
    imp.outlineColumnIdentifier = "0";
    filter.findUniqueArraysOfText();
    // The blank label is for display; the row's key stays the empty text, as the mapping below
    // shows. Two rows may share a column: neither "" nor "x" matches a title, so both fall to the
    // topic column "0".
    EXPECT_EQ(filter.rowTitle(0), "<blank>");
    EXPECT_EQ(imp.mappingDictionary(), (std::map<std::string, std::string>{{"", "0"}, {"x", "0"}}));
    // No notes column: no notes row.
    EXPECT_EQ(imp.styleFields().size(), 2u);
}

TEST_F(TessaryFiles, ScriptedSettingsGiveHintsByTitleOrIdentifier) {
    const std::string tpl = writeTemplate(dir / "Org.dvtemplate", {"Who", "What"});
    // The hook stands in for the application's template lookup: a title gives a path, and an empty
    // string means there is no such template.
    ZDTessaryFilter::hooks().templateWithTitle = [&](const std::string& title) { return title == "Org" ? tpl : ""; };
    fnd::Value arguments;
    arguments.set("importTemplate", "Org");
    fnd::Value mapping;
    // The mapping is a flat list that alternates template text and column. Five entries make two
    // pairs, Who with Owner and What with "0", and the last entry, having no partner, is dropped.
    for (const char* s : {"Who", "Owner", "What", "0", "dangling"}) mapping.append(fnd::Value(s));
    arguments.set("templateMapping", mapping);
    fnd::Value settings = ZDTessaryFilter::copySettingsFromCommand(fnd::Value(), arguments);
    EXPECT_EQ(settings["template"].stringValue(), "Org");

    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDTessaryFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    filter.setFileType(fnd::TypeTessaryTy3);
    filter.setSettings(settings);
    std::string path = write("o.ty3", Outline);
    auto made = filter.readFromLocation(path, nullptr);
    // The hook refers to locals of this test, so it is cleared before the first ASSERT that
    // follows the import; a failed ASSERT leaves the function at once and would skip a reset
    // placed later.
    ZDTessaryFilter::hooks().templateWithTitle = nullptr;
    ASSERT_TRUE(made) << made.error().localizedDescription;
    auto& imp = filter.importer();
    // Hints keep the script's own wording, while the mapping holds identifiers. "Owner" is found
    // by title and becomes "1"; "0" is already an identifier and stays.
    EXPECT_EQ(imp.mappingDictionaryHints(), (std::map<std::string, std::string>{{"Who", "Owner"}, {"What", "0"}}));
    EXPECT_EQ(imp.mappingDictionary()["Who"], "1");
    EXPECT_EQ(imp.mappingDictionary()["What"], "0");
    // Checkbox columns fill no texts.
    EXPECT_EQ(imp.validColumns(), (std::vector<std::string>{"0", "1", "3"}));
    // The import: two items, one line, the template's layout settings, the outline style.
    ZDModel& canvas = *filter.model();
    std::size_t lines = 0, shapes = 0;
    std::set<std::string> texts;
    for (const auto& g : canvas.graphics()) {
        if (g->isLineGraphic()) ++lines;
        else ++shapes;
        std::vector<TextArea*> ts;
        g->addEditableText(ts);
        for (auto* t : ts) texts.insert(t->string());
    }
    EXPECT_EQ(shapes, 2u);
    EXPECT_EQ(lines, 1u);
    // The top item takes the template's parent shape, whose text "Who" is mapped to the Owner
    // column. Its shape therefore reads "Ann" and not "Plan".
    EXPECT_TRUE(texts.count("Ann"));
    EXPECT_TRUE(texts.count("Draft"));  // the child takes the template child "What": the topic
    EXPECT_EQ(canvas.layoutInfo().layoutType, 1);
    EXPECT_EQ(canvas.outlineStyleURL(), tpl);
}

TEST_F(TessaryFiles, ThePanelIsBuiltWithTheTemplatesRows) {
    const std::string tpl = writeTemplate(dir / "Org.dvtemplate", {"Who", "What"});
    ZDTessaryFilter::hooks().templateWithTitle = [&](const std::string& title) { return title == "Text" ? tpl : ""; };
    std::size_t rowsSeen = 0;
    auto saved = ZDTessaryFilter::hooks().loadPanel;
    // The hook takes the place of building the panel and records how many rows exist at that
    // moment. It returns false, so the outcome of the import is not what this test looks at.
    ZDTessaryFilter::hooks().loadPanel = [&](ZDTessaryFilter& f) {
        rowsSeen = f.importer().styleFields().size();
        return false;
    };
    ZDTessaryFilter filter;
    filter.setModel(std::make_shared<ZDPortfolio>()->addModelAtIndex(0, nullptr));
    filter.setFileType(fnd::TypeTessaryTy3);
    (void)filter.readFromLocation(write("o.ty3", Outline), nullptr);
    ZDTessaryFilter::hooks().loadPanel = saved;
    ZDTessaryFilter::hooks().templateWithTitle = nullptr;
    // The rows (at least two template texts and the notes row) were there when the panel was made.
    EXPECT_GE(rowsSeen, 3u);
    // The count is unchanged once the read has returned, so the panel was built from the final
    // rows and not from a half-filled list.
    EXPECT_EQ(rowsSeen, filter.importer().styleFields().size());
}

TEST_F(TessaryFiles, CompletenessNeedsATemplateAndAMapping) {
    ZDTessaryFilter filter;
    EXPECT_FALSE(filter.settingsAreComplete());  // nothing at all
    ASSERT_TRUE(filter.setCurrentTemplate(writeTemplate(dir / "t.dvtemplate", {"Who"})));
    auto& imp = filter.importer();
    imp.validColumns() = {"0"};
    imp.validColumnTitles() = {{"0", "Topic"}};
    EXPECT_FALSE(filter.settingsAreComplete());  // no hints, no mapping: the panel is needed
    // The hint names the column by its title. The call below is more than a question: with hints
    // present it works out the mapping and stores it, which is how "Topic" ends up as "0" in the
    // last check.
    imp.mappingDictionaryHints()["Who"] = "Topic";
    EXPECT_TRUE(filter.settingsAreComplete());  // the hints ran the automatic mapping
    EXPECT_EQ(imp.mappingDictionary()["Who"], "0");
}

TEST_F(TessaryFiles, PortfolioOfADocument) {
    auto portfolio = DPOutlinerImport::portfolioFromOutlinerDocument(write("o.ty3", Outline));
    ASSERT_TRUE(portfolio);
    ASSERT_EQ((*portfolio)->models().size(), 1u);
    EXPECT_EQ((*portfolio)->models()[0]->graphics().size(), 3u);  // two shapes, one line
    // A file that is not there gives a failed result, not a portfolio without canvases, so callers
    // can test the result before they use it.
    EXPECT_FALSE(DPOutlinerImport::portfolioFromOutlinerDocument((dir / "none.ty3").string()));
}

TEST(TessaryPlugin, ClassesAreFoundByName) {
    auto bundle = fnd::Bundle::bundleWithPath(ZD_BINARY_DIR "/app/plug-ins/TessaryImport.zdplugin");
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(bundle->load());
    auto& registry = fnd::ClassRegistry::shared();
    // Names are plain strings, so a class renamed without its registration would still compile and
    // be noticed here. Two of the three are also created below; the filter is created by name in
    // the style pop-up test.
    for (const char* name : {"ZDTessaryFilter", "ZDOutlinerXMLConverter", "DPOutlinerImport"})
        EXPECT_TRUE(registry.contains(name)) << name;
    EXPECT_TRUE(registry.make<DPOutlinerImport>("DPOutlinerImport"));
    EXPECT_TRUE(registry.make<ZDOutlinerXMLConverter>("ZDOutlinerXMLConverter"));
}

TEST_F(TessaryFiles, AScriptingCommandsArgumentsReachTheImport) {
    const std::string tpl = writeTemplate(dir / "Org.dvtemplate", {"Who", "What"});
    ZDTessaryFilter::hooks().templateWithTitle = [&](const std::string& title) { return title == "Org" ? tpl : ""; };
    fnd::Value arguments;
    arguments.set("importTemplate", "Org");
    fnd::Value mapping;
    for (const char* s : {"Who", "Owner", "What", "0"}) mapping.append(fnd::Value(s));
    arguments.set("templateMapping", mapping);
    const std::string path = write("o.ty3", Outline);
    struct Case {
        const char* name;
        bool scripted;
    } cases[] = {{"inside the command's scope", true}, {"outside it the panel would be needed", false}};
    for (const Case& c : cases) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        ZDTessaryFilter filter;
        filter.setModel(portfolio->addModelAtIndex(0, nullptr));
        filter.setFileType(fnd::TypeTessaryTy3);
        fnd::Status made;
        if (c.scripted) {
            // The arguments reach the filter through this object while it is alive, with no call
            // to setSettings. It must therefore surround the whole read; the other case does the
            // same read without it and finds neither a template nor any hints.
            ZDImportFilter::CommandScope command(arguments);
            made = filter.readFromLocation(path, nullptr);
        } else {
            made = filter.readFromLocation(path, nullptr);
        }
        if (c.scripted) {
            ASSERT_TRUE(made) << made.error().localizedDescription;
            EXPECT_EQ(filter.settings()["template"].stringValue(), "Org") << c.name;
            EXPECT_EQ(filter.importer().mappingDictionary()["Who"], "1") << c.name;
            EXPECT_EQ(filter.model()->outlineStyleURL(), tpl) << c.name;
        } else {
            EXPECT_FALSE(filter.settings().contains("template")) << c.name;
            EXPECT_TRUE(filter.importer().mappingDictionaryHints().empty()) << c.name;
        }
    }
    ZDTessaryFilter::hooks().templateWithTitle = nullptr;
}

TEST(TessaryPlugin, ItsStringTableIsShipped) {
    auto bundle = fnd::Bundle::bundleWithPath(ZD_BINARY_DIR "/app/plug-ins/TessaryImport.zdplugin");
    ASSERT_TRUE(bundle);
    // Looked up with a value no entry has: only the shipped table can answer these.
    struct Case {
        // For "<notes>" the text differs from the key in its capital letter, so that row shows
        // that the table's value is returned and not the key itself. The other rows depend on the
        // fallback "missing" not appearing.
        const char* key;
        const char* text;
    } cases[] = {
        {"<notes>", "<Notes>"},
        {"<as is>", "<as is>"},
        {"This document is encrypted.", "This document is encrypted."},
        {"Template:", "Template:"},
    };
    for (const Case& c : cases) EXPECT_EQ(bundle->localizedString(c.key, "missing", "TessaryImport"), c.text) << c.key;
    EXPECT_EQ(bundle->localizedString("no such key", "missing", "TessaryImport"), "missing");
}

TEST_F(TessaryFiles, ThePreviewShowsTheTemplateFittedAndNeverEnlarged) {
    ZDTessaryFilter filter;
    EXPECT_FALSE(filter.templatePreview({200, 100})) << "no template, no preview";
    // Two 100 x 40 shapes, 100 points apart: drawn area about 100 x 140 (with the shapes' strokes).
    ASSERT_TRUE(filter.setCurrentTemplate(writeTemplate(dir / "t.dvtemplate", {"Boss", "Staff"})));
    struct Case {
        draw::Size size;
        bool made;
    } cases[] = {{{400, 300}, true}, {{50, 30}, true}, {{0, 100}, false}, {{5000, 100}, false}};
    // The image has exactly the size asked for, even where the template is smaller or has to be
    // shrunk to fit. An empty width and a width of 5000 are refused with no image.
    for (const Case& c : cases) {
        auto image = filter.templatePreview(c.size);
        EXPECT_EQ(image != nullptr, c.made) << c.size.width << "x" << c.size.height;
        if (!image) continue;
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(c.size.width));
        EXPECT_EQ(image->pixelHeight(), static_cast<int>(c.size.height));
    }
    // Drawn at most at full size: in a 400 x 300 preview the outlines stay inside the middle.
    auto big = filter.templatePreview({400, 300});
    ASSERT_TRUE(big);
    auto target = draw::BitmapTarget::create({400, 300});
    ASSERT_TRUE(target);
    (*target)->context().drawImage(*big, draw::Rect{0, 0, 400, 300});
    long dark = 0, darkOutside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const draw::Rgba8 p = (*target)->pixelAt(x, y);
            // A pixel counts as dark when something was drawn there and its three colors are all
            // in the lower half, which picks out outlines and letters and leaves out light fills.
            if (p.a > 0 && p.r < 128 && p.g < 128 && p.b < 128) {
                ++dark;
                // At its own size a template 100 wide, centered in 400, covers x from 150 to 250,
                // and the limits leave 20 more on each side for strokes. Enlarged to fit the
                // height it would be scaled by 300/140, about 2.1, and reach from about 93 to 307,
                // well outside them.
                if (x < 130 || x > 270) ++darkOutside;
            }
        }
    // Without this check an empty image would pass the next one.
    EXPECT_GT(dark, 100) << "the template's outlines and texts are drawn";
    EXPECT_EQ(darkOutside, 0) << "not enlarged past its own size";
}

TEST_F(TessaryFiles, TemplatesComeFromTheApplicationsResourceManager) {
    const std::string tpl = writeTemplate(dir / "Org.dvtemplate", {"Who"});
    ZDApplicationServices::shared().templateWithTitle = [&](const std::string& title) {
        return title == "Org" ? tpl : std::string();
    };
    // Two of the paths share the file name "Org" and must give one title. Neither the second nor
    // the third file is created here, so titles have to come from the paths without opening the
    // files.
    ZDApplicationServices::shared().templatePaths = [&] {
        return std::vector<std::string>{tpl, (dir / "Other" / "Org.dvtemplate").string(), "/elsewhere/Plan.dvtemplate"};
    };
    EXPECT_EQ(ZDTessaryFilter::templateWithTitle("Org"), tpl);
    EXPECT_EQ(ZDTessaryFilter::templateWithTitle("Missing"), "");
    // Titles once each, in the manager's order.
    EXPECT_EQ(ZDTessaryFilter::templateTitles(), (std::vector<std::string>{"Org", "Plan"}));
    // The services are reset as a whole, because the functions set above refer to this test's
    // locals and fixture.
    ZDApplicationServices::shared() = {};
}

namespace {

// The pop-ups of the plug-in's panel, in order: the style pop-up first, then one per mapping row.
std::vector<kit::PopUpButton*> popUpsOf(const kit::Alert& alert) {
    // The pointers belong to the alert's views and are good only as long as the alert is. Direct
    // subviews are searched, in their order. An alert without an accessory view gives an empty
    // list, by which the responder below tells other alerts from the panel.
    std::vector<kit::PopUpButton*> out;
    if (kit::View* v = alert.accessoryView())
        for (const auto& sub : v->subviews())
            if (auto* p = dynamic_cast<kit::PopUpButton*>(sub.get())) out.push_back(p);
    return out;
}

TEST_F(TessaryFiles, TheStylePopUpIsTheOutlineStyleMenu) {
    auto bundle = fnd::Bundle::bundleWithPath(ZD_BINARY_DIR "/app/plug-ins/TessaryImport.zdplugin");
    ASSERT_TRUE(bundle && bundle->load());
    // Below a "Templates" folder, as the application's templates are.
    fs::create_directories(dir / "Templates" / "Basic");
    const std::string text = writeTemplate(dir / "Templates" / "Basic" / "Text.dvtemplate", {"Topic"});
    const std::string org = writeTemplate(dir / "Templates" / "Basic" / "Org.dvtemplate", {"Who", "What"});
    // An empty stored style makes the panel start from the plug-in's own default, whatever an
    // earlier test left in the preferences.
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(LastOutlineImportStylePreferenceKey, fnd::Value(""));
    ZDApplicationServices::shared().templateWithTitle = [&](const std::string& title) {
        return title == "Text" ? text : title == "Org" ? org : std::string();
    };
    ZDApplicationServices::shared().templatePaths = [&] { return std::vector<std::string>{text, org}; };
    // The application's menu: one group of the two styles, each opened.
    int builds = 0;
    kit::Responder* target = nullptr;
    // Stands in for the application's menu builder. It clears the menu before filling it and gives
    // each item the target and action it was handed, together with an opened document and its
    // path, which is what the filter receives when a style is chosen.
    ZDApplicationServices::shared().buildStyleMenu = [&](kit::Menu& menu, kit::Responder* t, const kit::Selector& action) {
        ++builds;
        target = t;
        EXPECT_EQ(action, kit::Selector("stylePopUpAction:"));
        menu.removeAllItems();
        auto group = std::make_shared<kit::Menu>("Basic");
        for (const std::string& path : {text, org}) {
            auto document = std::make_shared<ZDPortfolio>();
            ASSERT_TRUE(readPortfolio(*document, path));
            kit::MenuItem* item = group->addItem(fs::path(path).stem().string(), action, "");
            item->setTarget(t);
            item->setRepresentedObject(ZDOutlineStyle{document, path});
        }
        menu.addItem("Basic", kit::Selector(), "")->setSubmenu(group);
    };
    std::vector<std::string> titles;
    std::vector<std::size_t> rowCounts;
    int shown = 0;
    // The returned number is the button pressed: the first is Import, one above it cancels, and
    // two above it is Use Template. Since the function returns a value, it reports problems with
    // ADD_FAILURE and cancels, where an ASSERT would not compile.
    kit::testing::setAlertResponder([&](const kit::Alert& alert) -> long {
        auto popUps = popUpsOf(alert);
        if (popUps.empty()) return kit::AlertFirstButtonReturn + 1;  // not the panel: cancel
        kit::PopUpButton& styles = *popUps.front();
        titles.push_back(styles.title());
        rowCounts.push_back(popUps.size() - 1);
        // The first showing goes on to choose a style; the second, made after Use Template,
        // confirms the import. This ends the exchange after two panels.
        if (shown++ > 0) return kit::AlertFirstButtonReturn;  // Import
        // The group's title (not choosable) above its two styles.
        kit::MenuItem* group = styles.menu()->itemWithTitle("Basic");
        EXPECT_TRUE(group && !group->isEnabled() && !group->action());
        const long at = styles.menu()->indexOfItem(group);
        // The group's title stands at position at, followed by its styles in the order they were
        // added: Text at at + 1 and Org at at + 2.
        kit::MenuItem* choice = styles.itemAtIndex(at + 2);
        if (!group || !choice || choice->title() != "Org") {
            ADD_FAILURE() << "no Org below Basic";
            return kit::AlertFirstButtonReturn + 1;
        }
        // Org chosen, as a user does; then Use Template.
        styles.chooseItemAtIndex(at + 2);
        // The title is read again right after the choice, before the panel closes. Two showings
        // therefore record three titles but two row counts.
        titles.push_back(styles.title());
        return kit::AlertFirstButtonReturn + 2;
    });
    // The panel is run as the application runs it.
    ZDImportFilter::setPanelPresenter([](ZDImportFilter& f) { return f.runPanel(); });
    auto filter = fnd::ClassRegistry::shared().make<ZDImportFilter>("ZDTessaryFilter");
    ASSERT_TRUE(filter);
    auto portfolio = std::make_shared<ZDPortfolio>();
    auto canvas = portfolio->addModelAtIndex(0, nullptr);
    filter->setModel(canvas);
    filter->setFileType(fnd::TypeTessaryTy3);
    const fnd::Status status = filter->readFromLocation(write("o.ty3", Outline), nullptr);
    kit::testing::setAlertResponder(nullptr);
    ZDImportFilter::setPanelPresenter(nullptr);
    // The stored name and the lookup are read before the services and the preference are reset,
    // because the lookup needs those services. The checks come after the reset, so a failed ASSERT
    // among them cannot leave this setup to later tests.
    const std::string stored =
        ZFPreferenceWrapper::sharedPreferenceWrapper().stringForKey(LastOutlineImportStylePreferenceKey);
    const std::string found = ZDTessaryFilter::templateWithTitle("Basic/Org");
    ZDApplicationServices::shared() = {};
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(LastOutlineImportStylePreferenceKey, fnd::Value(""));

    EXPECT_TRUE(status.ok());
    EXPECT_GE(builds, 2);  // each showing of the panel fills the menu afresh
    EXPECT_NE(target, nullptr);
    // The starting template's name (the plug-in's default, "Diagrams/Diagram"),
    // the chosen one's at once, and again in the fresh panel.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Diagrams/Diagram");
    EXPECT_EQ(titles[1], "Basic/Org");
    EXPECT_EQ(titles[2], "Basic/Org");
    // The fresh panel's rows are Org's two texts and the notes row.
    ASSERT_EQ(rowCounts.size(), 2u);
    EXPECT_EQ(rowCounts[1], 3u);
    // The display name is kept and leads back to the template.
    EXPECT_EQ(stored, "Basic/Org");
    EXPECT_EQ(found, org);
    EXPECT_EQ(canvas->outlineStyleURL(), org);
}

TEST_F(TessaryFiles, AStyleThatCannotBeReadChangesNothing) {
    ZDTessaryFilter filter;
    const std::string tpl = writeTemplate(dir / "t.dvtemplate", {"Who"});
    ASSERT_TRUE(filter.setCurrentTemplate(tpl));
    // The first two rows pass no document, so the style has to be read from its path. The last
    // passes one that is already open but holds no canvas, and is refused for that.
    struct Case {
        const char* name;
        ZDOutlineStyle style;
    } cases[] = {
        {"a file that is no template", {nullptr, write("bad.dvtemplate", "not a document")}},
        {"a missing file", {nullptr, (dir / "missing.dvtemplate").string()}},
        {"a document without canvases", {std::make_shared<ZDPortfolio>(), (dir / "empty.dvtemplate").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(filter.takeOutlineStyle(c.style));
        // A refused style must leave the current template in place, so reading the new one has to
        // succeed before anything is replaced.
        EXPECT_EQ(filter.currentTemplateURL(), tpl);
    }
    // Names: below "Templates" the folders and name; elsewhere the file name.
    EXPECT_EQ(ZDTessaryFilter::styleNameForTemplate("/x/Templates/Basic.old/Tree.dvtemplate"), "Basic/Tree");
    EXPECT_EQ(ZDTessaryFilter::styleNameForTemplate("/x/elsewhere/Tree.dvtemplate"), "Tree");
    EXPECT_EQ(ZDTessaryFilter::styleNameForTemplate(""), "");
}

}  // namespace

// An outline of 1 + 5 + 25 + 125 topics imported with the shipped Diagram
// template, whose canvas keeps its size: every topic lies on the canvas after
// the layout, so a Current Canvas export shows them all.
TEST_F(TessaryFiles, AnOutlineLaidOutOnAFixedSizeCanvasStaysOnIt) {
    const std::string tpl = std::string(ZD_SOURCE_DIR) + "/resources/Templates/Diagrams/Diagram.dvtemplate";
    ASSERT_TRUE(fs::exists(tpl));
    ZDTessaryFilter::hooks().templateWithTitle = [&](const std::string& title) {
        return title == "Diagram" ? tpl : "";
    };
    // The function calls itself, so it needs a declared type and captures its own name by
    // reference. Depth 0 to 2 each add five children and depth 3 adds none, giving 1 + 5 + 25 +
    // 125 = 156 topics, with names such as "Topic 1.0.4".
    std::function<std::string(int, const std::string&)> tree = [&](int depth, const std::string& name) {
        std::vector<std::string> children;
        if (depth < 3)
            for (int i = 0; i < 5; ++i) children.push_back(tree(depth + 1, name + "." + std::to_string(i)));
        return item(txt("Topic " + name), children);
    };
    const std::string path = write("wide.ty3", document("<columns outline-column=\"t\">" +
                                                        column("id=\"t\" type=\"text\"", "Topic") + "</columns><root>" +
                                                        tree(0, "1") + "</root>"));
    // The panel is confirmed with the template and mapping it starts with.
    ZDTessaryFilter::hooks().loadPanel = [](ZDTessaryFilter&) { return true; };
    ZDImportFilter::setPanelPresenter([](ZDImportFilter&) { return true; });
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDTessaryFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    filter.setFileType(fnd::TypeTessaryTy3);
    const fnd::Status made = filter.readFromLocation(path, nullptr);
    ZDImportFilter::setPanelPresenter(nullptr);
    ZDTessaryFilter::hooks().loadPanel = nullptr;
    ZDTessaryFilter::hooks().templateWithTitle = nullptr;
    ASSERT_TRUE(made) << made.error().message();
    ZDModel& canvas = *filter.model();
    // The layout runs on a worker and lands on the main run loop.
    auto manager = LayoutManager::layoutManagerForModel(canvas);
    fnd::RunLoop::main().runUntil([&] { return !manager->isLayingOut(); }, fnd::DefaultRunLoopMode, 20, 0.02);
    // The shapes' places are read below, so the layout must have ended; until then they may still
    // move.
    ASSERT_FALSE(manager->isLayingOut());
    // A canvas that grew to fit its contents would make the check below meaningless, so the fixed
    // size is confirmed first.
    EXPECT_EQ(canvas.autosizingBehavior(), 0);
    const draw::Rect rect = canvas.finiteCanvasRect();
    std::size_t shapes = 0, outside = 0;
    for (const auto& g : canvas.graphics()) {
        if (g->isLineGraphic()) continue;
        ++shapes;
        // The whole bounds must lie inside, so a shape that merely hangs over an edge counts as
        // outside. Lines are passed over above, which leaves one shape per topic.
        if (!draw::containsRect(rect, g->geometricBounds())) ++outside;
    }
    // The exact count guards the next check, which an empty canvas would also pass.
    EXPECT_EQ(shapes, 156u);
    EXPECT_EQ(outside, 0u) << rect.size.width << " x " << rect.size.height;
}

// A script's import that allows no interaction shows no panel: the outline
// takes the template last used and the mapping the panel starts with.
TEST_F(TessaryFiles, AnImportThatMayNotAskTakesTheLastTemplateAndTheStartingMapping) {
    const std::string tpl = writeTemplate(dir / "Org.dvtemplate", {"Who", "What"});
    ZDTessaryFilter::hooks().templateWithTitle = [&](const std::string& title) { return title == "Org" ? tpl : ""; };
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(LastOutlineImportStylePreferenceKey, fnd::Value("Org"));
    int panels = 0;
    // Both hooks are saved and later put back as they were, not cleared, so a setting made before
    // this test survives it.
    auto savedLoad = ZDTessaryFilter::hooks().loadPanel;
    auto savedRun = ZDTessaryFilter::hooks().runPanel;
    // The comma counts the call and then returns true, so the panel is treated as loaded and the
    // import goes on to run it.
    ZDTessaryFilter::hooks().loadPanel = [&](ZDTessaryFilter&) { return ++panels, true; };
    ZDTessaryFilter::hooks().runPanel = [&](ZDTessaryFilter&) { return false; };  // a panel shown cancels
    const std::string path = write("o.ty3", Outline);
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "interaction allowed" : "no interaction");
        panels = 0;
        ZDTessaryFilter filter;
        filter.setModel(std::make_shared<ZDPortfolio>()->addModelAtIndex(0, nullptr));
        filter.setFileType(fnd::TypeTessaryTy3);
        fnd::Value arguments{fnd::Dictionary{}};
        arguments.set(ZDAllowInteractionImportSetting, fnd::Value(allowed));
        fnd::Status made;
        {
            // The setting that allows or forbids interaction travels with the command, so the
            // scope surrounds the read and ends before the results are checked.
            ZDImportFilter::CommandScope command(arguments);
            made = filter.readFromLocation(path, nullptr);
        }
        if (allowed) {
            // With interaction allowed the panel is loaded once and then cancelled by the run
            // hook, so the read fails. This shows that the other turn got by without a panel
            // because of the setting, and not because none was needed.
            EXPECT_EQ(panels, 1);
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made) << made.error().localizedDescription;
        EXPECT_EQ(panels, 0);
        EXPECT_EQ(filter.model()->outlineStyleURL(), tpl);
        EXPECT_FALSE(filter.model()->graphics().empty());
        // The mapping is the one the panel's rows would have shown.
        for (std::size_t r = 0; r < filter.importer().styleFields().size(); ++r) {
            const std::size_t choice = filter.columnChoiceForRow(r);
            // A choice equal to the number of columns is "<as is>", which stands for no column, so
            // such rows are passed over. For the others the position is turned back into an
            // identifier: position 2 of "0", "1", "3" must match a mapping to "3".
            if (choice < filter.importer().validColumns().size()) {
                EXPECT_EQ(filter.importer().mappingDictionary()[filter.importer().styleFields()[r]],
                          filter.importer().validColumns()[choice]);
            }
        }
    }
    ZDTessaryFilter::hooks().loadPanel = savedLoad;
    ZDTessaryFilter::hooks().runPanel = savedRun;
    ZDTessaryFilter::hooks().templateWithTitle = nullptr;
    // The preference outlives the test, so it is removed; otherwise later imports would start from
    // "Org".
    ZFPreferenceWrapper::sharedPreferenceWrapper().removeObjectForKey(LastOutlineImportStylePreferenceKey);
}
