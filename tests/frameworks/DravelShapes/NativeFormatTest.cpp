// The native format: every form written and read back to the same property
// list, detection by content, damaged, truncated and too-new files, atomic
// saves that leave the previous file intact, linked images, the document
// reader.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>

#include <zip.h>

#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "ZDModelTestSupport.h"
#include "foundation/PropertyList.h"

using namespace zdtest;
namespace fs = std::filesystem;

namespace {

// The tests use the name as the trace label and, in places, as the document's file name, so each
// entry needs a different name that is also valid in a path.
struct Form {
    const char* name;
    NativeWriteOptions options;
};

// The order counts: the first test works out from a form's position how many entries the folder
// should hold. The name "single file" is also spelled out in a path in the failed-save test, so a
// rename has to be made in both places.
const std::vector<Form> kForms = {
    {"single file", {NativeFileTypeSingleFile, false}},
    {"single file gzip", {NativeFileTypeSingleFile, true}},
    {"package", {NativeFileTypePackage, false}},
    {"package gzip", {NativeFileTypePackage, true}},
    {"zipped", {NativeFileTypeZippedSingleFile, false}},
};

// Everything in the folder except the given names (leftovers of a save).
std::vector<std::string> strayEntries(const std::string& folder, const std::set<std::string>& expected) {
    std::vector<std::string> out;
    // Only the top level is listed, so a package counts as one entry under its folder name. The
    // iterator promises no order, which is why callers check for an empty list or take the size
    // rather than compare several names.
    for (const auto& e : fs::directory_iterator(folder))
        if (!expected.count(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
}

// What a saved document holds, byte for byte: the file, each file of a
// package, or each member of an archive (whose own headers carry times).
std::map<std::string, std::string> savedBytes(const std::string& path) {
    std::map<std::string, std::string> out;
    if (fs::is_directory(path)) {
        for (const auto& e : fs::directory_iterator(path)) out[e.path().filename().string()] = readFile(e.path().string());
        return out;
    }
    std::string bytes = readFile(path);
    // Anything that is not an archive goes under the empty name as one block. A gzip save is
    // therefore compared in its compressed form, header included.
    if (!hasZipMagic(bytes)) {
        out[""] = bytes;
        return out;
    }
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // An archive that does not open gives an empty map, which the caller's check for emptiness
    // turns into a failure.
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // The size from zip_stat is the uncompressed one and zip_fread hands out uncompressed
        // bytes, so members are compared by content.
        std::string member(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, member.data(), member.size());
            zip_fclose(f);
        }
        out[st.name] = member;
    }
    zip_close(z);
    return out;
}

// Clears the injector however the test ends. ASSERT macros return early from the test body, and an
// injector left in place would make saves in later tests fail too.
struct FaultGuard {
    ~FaultGuard() { setNativeWriteFaultInjector({}); }
};

}  // namespace

// One document is saved in each form and read into a fresh portfolio each time. The reference
// snapshot is taken once, before the first save, so a save that altered the document in memory
// would show up in the forms after it.
TEST(NativeFormat, EveryFormReadsBackToTheSameDocument) {
    RichDocument d = buildRichDocument();
    fnd::Value original = snapshot(*d.portfolio);
    std::string folder = freshFolder("forms");
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        // The name says nothing about the form.
        std::string path = folder + "/" + form.name + ".dravel";
        NativeDocumentInfo info;
        // Window state is no part of the drawing; it travels in the document info and is compared
        // with this value after reading.
        info.windowInfo = fnd::dict({{"Frame", "{{10, 20}, {800, 600}}"}, {"Sidebar", true}});
        ASSERT_TRUE(writePortfolio(*d.portfolio, path, form.options, &info));
        EXPECT_EQ(info.creator, "ZorvDravel");
        EXPECT_NE(info.modificationDate.secondsSinceReferenceDate, 0);

        // Eight bytes are enough for the signature checks below. A package is a folder and has no
        // leading bytes of its own, so its checks look inside it instead.
        std::string head = fs::is_directory(path) ? std::string() : readFile(path).substr(0, 8);
        switch (form.options.preferredFileType) {
            case NativeFileTypePackage:
                ASSERT_TRUE(fs::is_directory(path));
                EXPECT_TRUE(fs::exists(path + "/data.plist"));
                EXPECT_TRUE(fs::exists(path + "/image1.png"));
                // In a package the gzip option acts on the property list file, so the signature is
                // looked for there and not at the package's path.
                EXPECT_EQ(hasGzipMagic(readFile(path + "/data.plist")), form.options.saveCompressed);
                break;
            case NativeFileTypeZippedSingleFile: EXPECT_TRUE(hasZipMagic(head)); break;
            default: EXPECT_EQ(hasGzipMagic(head), form.options.saveCompressed);
        }

        ZDPortfolio back;
        NativeDocumentInfo backInfo;
        NativeReadInfo readInfo;
        fnd::Value whole;
        auto st = readPortfolio(back, path, &backInfo, &readInfo, &whole);
        ASSERT_TRUE(st) << st.error().message();
        EXPECT_EQ(readInfo.fileType, form.options.preferredFileType);
        // The zipped form is saved with this option off and must also read back as not compressed:
        // the flag speaks of gzip, not of the archive's own packing.
        EXPECT_EQ(readInfo.compressed, form.options.saveCompressed);
        EXPECT_EQ(readInfo.majorVersion, NativeFormatMajorVersion);
        EXPECT_EQ(whole[FormatVersionKey].stringValue(), "1.0");
        EXPECT_PLIST_EQ(snapshot(back), original);
        EXPECT_EQ(backInfo.windowInfo, info.windowInfo);
        EXPECT_EQ(backInfo.creationDate, info.creationDate);
        // The loop variable is a reference into the vector, so the pointer difference is its
        // index. After "package", at index 2, the folder must hold exactly 3 entries; a temporary
        // left by any save so far would raise the count.
        EXPECT_EQ(strayEntries(folder, {}).size(), static_cast<std::size_t>(&form - &kForms[0] + 1));

        // The structure came back too, not only the list.
        ASSERT_EQ(back.models().size(), 2u);
        ZDModel* c1 = back.models()[0].get();
        ASSERT_EQ(c1->sharedLayers().size(), 1u);
        // Compares pointers, not contents: the shared layer must be tied to the loaded portfolio's
        // own master canvas, and an equal copy would fail.
        EXPECT_EQ(c1->sharedLayers()[0]->masterModel(), back.masterModels()[0]);
        EXPECT_EQ(back.masterModels()[0]->dependentModels().size(), 2u);
        EXPECT_TRUE(c1->combinedLayers()[1]->isArtboardLayer());
        ASSERT_EQ(back.imageReferences().size(), 1u);
        ASSERT_TRUE(back.imageReferences()[0]->image());
        // These are the encoded bytes of the image, so decoding and encoding it again on the way
        // would fail here even if the pixels matched.
        EXPECT_EQ(*back.imageReferences()[0]->originalData(), *d.image->originalData());
        EXPECT_EQ(c1->graphics()[0]->notesString(), "the first step");
        EXPECT_EQ(c1->graphics()[0]->model(), c1);
    }
}

// A save makes each canvas's graphics as it writes them; the bytes are those
// of writing the document's whole property list at once.
TEST(NativeFormat, SavingAsItGoesWritesWhatTheWholeListWrites) {
    // The factory runs once per case, and the document it makes is then saved in all five forms,
    // so a save must not change what the next one writes.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ZDPortfolio>()> make;
    };
    const std::vector<Case> cases = {
        {"every graphic kind (the sample)",
         [] {
             auto p = std::make_unique<ZDPortfolio>();
             // EXPECT and not ASSERT, because ASSERT contains a plain return and would not compile
             // in a lambda that returns a pointer.
             EXPECT_TRUE(readPortfolio(*p, ZD_SOURCE_DIR "/resources/samples/AllGraphics.dravel"));
             return p;
         }},
        {"canvases, shared layers and an image", [] { return std::move(buildRichDocument().portfolio); }},
        {"images the table lacks, in a group and in the background",
         [] {
             auto p = std::move(buildRichDocument().portfolio);
             // The image is built directly and not asked of the portfolio. It is then reached only
             // through a shape inside a group, and the second one only through a canvas
             // background, so the save has to look in both places to find every image.
             auto loose = *ImageReference::referenceWithData(makePNG(8, 6, 10, 200, 90), "png");
             auto pic = shape("Rectangle", {5, 5, 40, 30});
             pic->setImageReference(loose, nullptr);
             auto group = Group::groupWithGraphics({shape("Circle", {60, 5, 20, 20}), pic});
             p->models()[1]->layers()[0]->addGraphic(group, nullptr);
             auto back = shape("Rectangle", {0, 0, 600, 800});
             back->setImageReference(*ImageReference::referenceWithData(makePNG(4, 4, 0, 0, 255), "png"), nullptr);
             p->models()[0]->setCanvasBackgroundGraphic(back, nullptr);
             return p;
         }},
        {"an empty document", [] { return std::make_unique<ZDPortfolio>(); }},
    };
    std::string folder = freshFolder("streamed-bytes");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.make();
        for (const auto& form : kForms) {
            SCOPED_TRACE(form.name);
            std::string streamed = folder + "/s" + std::to_string(n) + ".dravel";
            // The counter rises here, after the first name has used it, so both files of a pair
            // share a number: s0 and w0, then s1 and w1. Four cases in five forms make 20 pairs.
            std::string whole = folder + "/w" + std::to_string(n++) + ".dravel";
            NativeDocumentInfo info;
            info.windowInfo = fnd::dict({{"Frame", "{{10, 20}, {800, 600}}"}});
            // This save has to come first. The whole list below is built from the same info, so
            // both outputs carry the dates that info holds once this save is done.
            ASSERT_TRUE(writePortfolio(*p, streamed, form.options, &info));
            ASSERT_TRUE(writeNativeDocument(nativeDocumentPropertyList(*p, info), whole, form.options));
            auto a = savedBytes(streamed), b = savedBytes(whole);
            ASSERT_FALSE(a.empty());
            // Equal counts together with the loop, which finds each expected name in the streamed
            // save, prove that the two sets of names are the same.
            EXPECT_EQ(a.size(), b.size());
            for (const auto& [name, bytes] : b) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(a.count(name));
                // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of whole
                // documents.
                EXPECT_TRUE(a[name] == bytes) << "sizes " << a[name].size() << " and " << bytes.size();
            }
            // And it reads back as the document it was.
            ZDPortfolio back;
            ASSERT_TRUE(readPortfolio(back, streamed));
            EXPECT_PLIST_EQ(snapshot(back), snapshot(*p));
        }
    }
}

TEST(NativeFormat, FormsReplaceEachOther) {
    // A package saved over a single file and back again: always one entry, readable.
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("replace");
    std::string path = folder + "/Plan.dravel";
    // The first save meets an empty place; the later ones go file to folder, folder to file, file
    // to folder, folder to file. A plain rename cannot put a folder over a file or a file over a
    // folder, so each of these changes needs the old entry moved out of the way.
    for (int type : {NativeFileTypeSingleFile, NativeFileTypePackage, NativeFileTypeZippedSingleFile, NativeFileTypePackage,
                     NativeFileTypeSingleFile}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(writePortfolio(*d.portfolio, path, {type, false}));
        EXPECT_EQ(strayEntries(folder, {"Plan.dravel"}), std::vector<std::string>{});
        NativeReadInfo info;
        auto plist = readNativeDocument(path, &info);
        ASSERT_TRUE(plist);
        EXPECT_EQ(info.fileType, type);
    }
}

TEST(NativeFormat, SavingThroughASymbolicLinkWritesTheFileItNames) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("link");
    std::filesystem::create_directory(folder + "/real");
    // A relative target is resolved from the link's own folder, not from the working directory.
    // The target does not exist yet, so the first save has to create it through a dangling link.
    std::filesystem::create_symlink("real/Plan.dravel", folder + "/Plan.dravel");
    for (int type : {NativeFileTypeSingleFile, NativeFileTypePackage, NativeFileTypeZippedSingleFile}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(writePortfolio(*d.portfolio, folder + "/Plan.dravel", {type, false}));
        // Renaming a finished temporary onto the link's path would replace the link with a file.
        // This check and the read through the real path together show that the link stayed and its
        // target was written.
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/Plan.dravel"));
        NativeReadInfo info;
        ASSERT_TRUE(readNativeDocument(folder + "/real/Plan.dravel", &info));
        EXPECT_EQ(info.fileType, type);
    }
}

TEST(NativeFormat, DamagedFilesGiveClearErrors) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("damaged");
    std::string good = folder + "/good.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, good, {}));
    std::string xml = readFile(good);
    auto gz = gzipCompress(xml);
    ASSERT_TRUE(gz);
    std::string zipPath = folder + "/zipped.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, zipPath, {NativeFileTypeZippedSingleFile, false}));
    std::string zip = readFile(zipPath);

    // Parses the good XML anew on each call, so changes do not pile up from row to row. The result
    // is well-formed with one wrong value, which takes the reader past parsing to its checks of
    // the structure.
    auto withRoot = [&](const std::function<void(fnd::Value&)>& change) {
        fnd::Value p = *fnd::readPropertyList(xml);
        change(p);
        return *fnd::writeXMLPropertyList(p);
    };
    // The reason is the middle of the expected message. It is checked once after "because" and
    // once as a sentence of its own, so it starts in lower case and has no full stop.
    struct Row {
        const char* name;
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"empty", "", "it is empty"},
        {"garbage", "\x01\x02 this is not a drawing at all", "it is not a ZorvDravel document"},
        {"truncated", xml.substr(0, xml.size() / 2), "its contents are damaged or incomplete"},
        {"truncated gzip", gz->substr(0, gz->size() - 40), "its compressed data is damaged or incomplete"},
        {"truncated zip", zip.substr(0, zip.size() / 2), "its archive is damaged or incomplete"},
        {"newer version", withRoot([](fnd::Value& p) { p.set(FormatVersionKey, "2.1"); }),
         "it was saved in a newer format (version 2.1) than this version of ZorvDravel can read"},
        {"bad version", withRoot([](fnd::Value& p) { p.set(FormatVersionKey, 3); }), "its format version is damaged"},
        {"not a dictionary", *fnd::writeXMLPropertyList(fnd::array({1, 2})), "it does not hold a document"},
        {"canvas list", withRoot([](fnd::Value& p) { p.set("Sheets", "oops"); }), "its canvas list is damaged"},
        {"canvas entry", withRoot([](fnd::Value& p) { p.set("Sheets", fnd::array({7})); }), "a canvas entry is not a canvas"},
        {"graphics list", withRoot([](fnd::Value& p) {
             fnd::Value sheets = p["Sheets"];
             // Only the graphics list is spoiled and the title is kept, since the expected message
             // names the canvas by it. The list is changed in a local value and then set back into
             // the root.
             sheets.mutableArray()[0].set("GraphicsList", 12);
             p.set("Sheets", sheets);
         }),
         "the graphics list of the canvas “Overview” is damaged"},
        {"image list", withRoot([](fnd::Value& p) { p.set("ImageList", "none"); }), "its image list is damaged"},
        {"image file in a single file", withRoot([](fnd::Value& p) {
             // A single file has no other files packed with it, so an image entry that gives a
             // file name has nothing to refer to.
             p.set("ImageList", fnd::array({fnd::dict({{"ImageID", 1}, {"FileName", "image1.png"}})}));
         }),
         "the image file “image1.png” is missing or damaged"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The same name is used in each row because the expected message quotes it.
        std::string path = folder + "/x.dravel";
        writeFile(path, r.bytes);
        ZDPortfolio p;
        auto st = readPortfolio(p, path);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().localizedDescription, std::string("The file “x.dravel” could not be opened because ") + r.reason + ".");
        // Shown alone under the alert's message: a sentence.
        std::string sentence = r.reason;
        // "it is empty" becomes "It is empty" here. The cast is needed because toupper is
        // undefined for negative values, which a plain char can hold.
        sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
        EXPECT_EQ(st.error().failureReason, sentence + ".");
        // All rows share this code, the newer format version included; only the text tells the
        // causes apart.
        EXPECT_EQ(st.error().code, fnd::FileReadCorruptFileError);
    }
}

TEST(NativeFormat, PackagesMustNotPointOutside) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("outside");
    std::string path = folder + "/p.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, path, {NativeFileTypePackage, false}));
    // Puts a valid image beside the package, so "../secret.png" names a file that exists and can
    // be read. The read can then only fail because of the name.
    writeFile(folder + "/secret.png", readFile(path + "/image1.png"));
    fnd::Value p = *fnd::readPropertyListFile(path + "/data.plist");
    // One name climbs out of the package, one is absolute, one is hidden, and the last is the
    // package's own property list, which does exist inside it.
    for (const char* name : {"../secret.png", "/etc/passwd", ".hidden", "data.plist"}) {
        SCOPED_TRACE(name);
        // Each round starts from the good list, so one bad name is tested at a time.
        fnd::Value q = p;
        fnd::Value list = q["ImageList"];
        list.mutableArray()[0].set("FileName", name);
        q.set("ImageList", list);
        ASSERT_TRUE(fnd::writePropertyListFile(q, path + "/data.plist"));
        auto r = readNativeDocument(path);
        ASSERT_FALSE(r);
        // The wording differs from the "missing or damaged" message further down, which shows that
        // the name itself was refused.
        EXPECT_NE(r.error().localizedDescription.find("invalid image file"), std::string::npos);
    }
    // A package whose image went missing.
    ASSERT_TRUE(writePortfolio(*d.portfolio, path, {NativeFileTypePackage, false}));
    // The save just above put back a good data.plist in place of the last altered one, so the
    // absent image is the only thing wrong now.
    fs::remove(path + "/image1.png");
    auto r = readNativeDocument(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().localizedDescription,
              "The file “p.dravel” could not be opened because the image file “image1.png” is missing or damaged.");
    // A missing file is a missing file, not a damaged one.
    auto none = readNativeDocument(folder + "/nothing.dravel");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, fnd::FileReadNoSuchFileError);
}

TEST(NativeFormat, FailedSaveLeavesThePreviousFileIntact) {
    FaultGuard guard;
    std::string folder = freshFolder("failed");
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        RichDocument d = buildRichDocument();
        std::string path = folder + "/" + form.name + ".dravel";
        ASSERT_TRUE(writePortfolio(*d.portfolio, path, form.options));
        fnd::Value saved = *readNativeDocument(path);

        // The new title makes the document in memory differ from the one on disk; without it, a
        // save that went through would read back the same as one that failed.
        d.first->setSheetTitle("Changed after saving", nullptr);
        // The injector is asked at named steps of a save, and an error it returns makes the save
        // fail there. Only "temporary-written" reports a full disk; the empty status lets other
        // steps go on.
        setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
            if (step == "temporary-written") return fnd::Error::posix(ENOSPC);
            return {};
        });
        auto st = writePortfolio(*d.portfolio, path, form.options);
        // Cleared before the checks, since the next round begins with a save that has to succeed.
        setNativeWriteFaultInjector({});
        ASSERT_FALSE(st);
        auto again = readNativeDocument(path);
        ASSERT_TRUE(again);
        EXPECT_PLIST_EQ(*again, saved);
    }
    // No temporary files or folders are left behind.
    std::set<std::string> names;
    // The document of each form is expected to be there still, so anything else in the folder was
    // left by a save that succeeded or failed.
    for (const auto& f : kForms) names.insert(std::string(f.name) + ".dravel");
    EXPECT_EQ(strayEntries(folder, names), std::vector<std::string>{});

    // A list that cannot be written at all changes nothing either.
    std::string path = folder + "/single file.dravel";
    fnd::Value before = *readNativeDocument(path);
    // The empty value in the canvas array cannot be expressed in a property list, so this failure
    // comes from the content and not from the disk.
    fnd::Value bad = fnd::dict({{"Sheets", fnd::array({fnd::Value()})}});
    EXPECT_FALSE(writeNativeDocument(bad, path, {}));
    EXPECT_PLIST_EQ(*readNativeDocument(path), before);
    // Nor does saving into a folder that does not exist.
    EXPECT_FALSE(writeNativeDocument(before, folder + "/no/such/folder/x.dravel", {}));
}

TEST(NativeFormat, CopiesLinkedImagesWhenAsked) {
    std::string folder = freshFolder("linked");
    std::string imagePath = folder + "/logo.png";
    fnd::Bytes png = makePNG(8, 8, 0, 128, 255);
    writeFile(imagePath, std::string(png.begin(), png.end()));
    // The list is built by hand, with the image given only by its path, so the test does not
    // depend on how a portfolio describes its images.
    fnd::Value plist = fnd::dict({{"Sheets", fnd::Value(fnd::Array{})},
                                  {"ImageList", fnd::array({fnd::dict({{"ImageID", 1}, {"Extension", "png"}, {"LinkedPath", imagePath}})})}});
    std::string linked = folder + "/linked.dravel", copied = folder + "/copied.dravel";
    ASSERT_TRUE(writeNativeDocument(plist, linked, {}));
    // The third option asks for linked images to be copied in; the save above leaves it at its
    // default.
    ASSERT_TRUE(writeNativeDocument(plist, copied, {NativeFileTypeSingleFile, false, true}));
    // With the image gone before either document is read, the data found in the copied one must
    // come from the document itself.
    fs::remove(imagePath);
    auto a = readNativeDocument(linked), b = readNativeDocument(copied);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)["ImageList"][0]["LinkedPath"].stringValue(), imagePath);
    EXPECT_FALSE((*a)["ImageList"][0]["Data"].isData());
    EXPECT_EQ((*b)["ImageList"][0]["Data"].dataValue(), png);
    // Copying replaces the link: the entry holds the data and no path, where the linked document
    // holds the path and no data.
    EXPECT_FALSE((*b)["ImageList"][0].contains("LinkedPath"));
}

TEST(DocumentReader, ReadsWithoutAWindow) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("reader");
    std::string path = folder + "/Plan.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, path, {NativeFileTypeZippedSingleFile, false}));
    auto reader = DocumentReader::readDocumentAtPath(path);
    ASSERT_TRUE(reader) << reader.error().message();
    auto canvases = (*reader)->canvases();
    ASSERT_EQ(canvases.size(), 2u);
    EXPECT_EQ(canvases[0].title, "Overview");
    // "Letterhead" is a shared layer, so the reader lists shared layers among the canvas's own.
    EXPECT_EQ(canvases[0].layerNames, (std::vector<std::string>{"Layer 1", "Artboards", "Letterhead"}));
    // The two counts differ on this canvas, 6 against 8, so mixing them up in the reader would be
    // noticed.
    EXPECT_EQ(canvases[0].graphicCount, 6u);
    EXPECT_EQ(canvases[0].allGraphicCount, 8u);
    EXPECT_EQ(canvases[1].title, "Details");
    auto texts = (*reader)->textContent();
    // Only the presence of each text is required; their order and any further texts are left open.
    for (const char* t : {"Start", "Decide?", "A", "B", "Back"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    EXPECT_EQ((*reader)->notes(), std::vector<std::string>{"the first step"});
    EXPECT_EQ((*reader)->documentInfo().creator, "ZorvDravel");
    EXPECT_EQ((*reader)->portfolio()->userData()["kMDItemTitle"].stringValue(), "Plan");

    auto bad = DocumentReader::readDocumentAtPath(folder + "/missing.dravel");
    EXPECT_FALSE(bad);
}

TEST(NativeFormat, SavesKeepThePermissionsOfTheFileTheyReplace) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("modes");
    // The mask keeps the nine read, write and execute bits and drops set-group-ID and the like,
    // which a new folder can inherit from its parent.
    auto mode = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::all; };
    std::string flat = folder + "/flat.dravel", package = folder + "/package.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, flat, {}));
    EXPECT_EQ(mode(flat), fs::perms(0644));
    ASSERT_TRUE(writePortfolio(*d.portfolio, package, {NativeFileTypePackage, false}));
    // A package is a folder and needs the execute bits to be entered, hence 0755 where a new flat
    // file gets 0644.
    EXPECT_EQ(mode(package), fs::perms(0755));
    // 0600 differs from the 0644 of a new file, so finding it after the save proves that it was
    // taken over from the replaced file. The form changes as well, to show that this does not
    // depend on the type staying the same.
    fs::permissions(flat, fs::perms(0600));
    ASSERT_TRUE(writePortfolio(*d.portfolio, flat, {NativeFileTypeZippedSingleFile, false}));
    EXPECT_EQ(mode(flat), fs::perms(0600));
    fs::permissions(package, fs::perms(0750));
    ASSERT_TRUE(writePortfolio(*d.portfolio, package, {NativeFileTypePackage, true}));
    EXPECT_EQ(mode(package), fs::perms(0750));
}

// Text attributes a shape's text holds come back from the file as they were
// set, each alone and all together, on the run they were set on only.
TEST(NativeFormat, TextAttributesReadBackAsSet) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0), green = draw::Color::calibratedRGB(0, 0.5, 0.25);
    // The negative offset and the fractions would reveal a lost sign or rounding on the way
    // through the file.
    const draw::TextShadow shadow{{3, -4.5}, 2.5, draw::Color::calibratedRGB(0.2, 0, 0.8, 0.5)};
    struct Case {
        const char* what;
        std::function<void(draw::TextAttributes&)> set;
    } cases[] = {
        {"underline colour", [&](draw::TextAttributes& a) {
             a.underlineStyle = draw::UnderlineStyle::Single;
             a.underlineColor = red;
         }},
        {"strike-through colour", [&](draw::TextAttributes& a) {
             a.strikethroughStyle = draw::UnderlineStyle::Single;
             a.strikethroughColor = green;
         }},
        {"shadow", [&](draw::TextAttributes& a) { a.shadow = shadow; }},
        {"shadow without offset or blur", [&](draw::TextAttributes& a) {
             // Offset and blur are zero, yet this is still a shadow and must not come back as no
             // shadow at all.
             a.shadow = draw::TextShadow{{0, 0}, 0, draw::Color::blackColor()};
         }},
        {"outline", [&](draw::TextAttributes& a) {
             a.strokeWidth = 3;
             a.strokeColor = green;
         }},
        {"all together", [&](draw::TextAttributes& a) {
             a.underlineStyle = draw::UnderlineStyle::Double;
             a.underlineColor = red;
             a.strikethroughStyle = draw::UnderlineStyle::Single;
             a.strikethroughColor = green;
             a.shadow = shadow;
             // The outline case uses a positive width and this one a negative width, so the sign
             // has to survive too.
             a.strokeWidth = -2;
         }},
    };
    const std::string folder = freshFolder("text-attributes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZDPortfolio p;
        p.disallowNotifications();
        auto canvas = p.addModelAtIndex(0, nullptr);
        auto g = shape("Rectangle", {40, 40, 200, 80}, "plain marked plain");
        draw::AttributedString text = g->textArea()->contents();
        draw::TextAttributes marked;
        c.set(marked);
        // In "plain marked plain" the word "marked" starts at index 6 and is 6 long, so the run
        // covers 6 to 11 and index 12 is the space after it.
        text.addAttributes(marked, {6, 6});
        g->textArea()->setContents(text, nullptr);
        canvas->layers()[0]->addGraphic(g, nullptr);

        const std::string path = folder + "/text.dravel";
        ASSERT_TRUE(writePortfolio(p, path, {NativeFileTypeSingleFile, false}, nullptr));
        ZDPortfolio back;
        auto st = readPortfolio(back, path, nullptr, nullptr, nullptr);
        ASSERT_TRUE(st) << st.error().message();
        ASSERT_EQ(back.models().size(), 1u);
        ASSERT_EQ(back.models()[0]->graphics().size(), 1u);
        const TextArea* area = back.models()[0]->graphics()[0]->textArea();
        ASSERT_TRUE(area);
        const draw::AttributedString& read = area->contents();
        EXPECT_EQ(read.string(), "plain marked plain");
        draw::Range range;
        // The call also gives the extent of the run around index 6. Had the attributes spread or
        // the run been split, its location or length would differ from 6 and 6. The comparison is
        // with the text that was set, not with the marks alone, as that text may carry attributes
        // of its own.
        EXPECT_TRUE(read.attributesAtIndex(6, &range) == text.attributesAtIndex(6));
        EXPECT_EQ(range.location, 6u);
        EXPECT_EQ(range.length, 6u);
        EXPECT_TRUE(read.attributesAtIndex(0) == text.attributesAtIndex(0));
        // Index 12 is the first character after the run and index 0 lies before it, so leaks in
        // both directions are covered.
        EXPECT_TRUE(read.attributesAtIndex(12) == text.attributesAtIndex(12));
    }
}
