// Projects read from project files and headers directories: the groups, the
// files and what their headers declare, the ways a path is resolved, and the
// inputs that must be refused or cut short.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ZorvObjCParser/ObjCProject.h"

namespace fs = std::filesystem;

namespace {

// Builds a small project on disk for one test and removes it again. The folder is named after the
// process id, so parallel test processes stay apart, but two trees alive at once in one process
// would share the folder and overwrite each other.
struct ProjectTree {
    fs::path root = fs::temp_directory_path() / ("zd-objc-" + std::to_string(::getpid()));
    ProjectTree() {
        // Clears what a process with the same id may have left behind if it ended before its
        // destructor ran.
        fs::remove_all(root);
        fs::create_directories(root / "App.xcodeproj");
        fs::create_directories(root / "Sources" / "Model");
        fs::create_directories(root / "Kit.framework" / "Headers");
        write("Sources/Model/Shape.h", "@interface Shape : NSObject <Drawable>\n- (void)draw;\n@end\n"
                                       "@protocol Drawable\n- (void)draw;\n@end\n");
        write("Sources/Model/Box.h", "@interface Box : Shape\n@end\n@interface Box (Sizing)\n@end\n");
        write("App.h", "@interface AppDelegate : NSObject\n@end\n");
        // A decoy: this class must not turn up, because the file is a source and not a header.
        // notes.txt below plays the same part for the headers directory.
        write("Sources/App.m", "@interface NotAHeader : NSObject\n@end\n");
        write("Kit.framework/Headers/Kit.h", "@interface KitView : NSObject\n@end\n");
        write("Kit.framework/Headers/KitButton.h", "@interface KitButton : KitView\n@end\n");
        write("Kit.framework/Headers/notes.txt", "@interface NotHeader\n@end\n");
        write("App.xcodeproj/project.pbxproj", projectText());
    }
    ~ProjectTree() { fs::remove_all(root); }
    // Opening the stream truncates the file, so a test can replace the project file by writing it
    // again. The temporary stream closes at the end of the statement, so the text is on disk
    // before anything reads it. The folder must already exist.
    void write(const std::string& name, const std::string& text) const { std::ofstream(root / name) << text; }
    // The objects refer to each other by identifier, starting from rootObject. Paths add up
    // through the groups, so SHAPEH is Sources/Model/Shape.h, while APPH sits in the Sources group
    // but is taken from the project's folder through SOURCE_ROOT. DANGLING is listed but not
    // defined, GONE names a header that is not on disk, and LOOP contains itself. The literal is
    // interrupted once to insert the framework's absolute path.
    std::string projectText() const {
        return R"(// !$*UTF8*$!
{
    archiveVersion = 1;
    objects = {
        ROOT = { isa = PBXProject; mainGroup = MAIN; };
        MAIN = { isa = PBXGroup; children = (SRC, FW, LOOP, DANGLING); sourceTree = "<group>"; };
        SRC = { isa = PBXGroup; path = Sources; children = (MODEL, APPH, APPM); sourceTree = "<group>"; };
        MODEL = { isa = PBXGroup; name = "The Model"; path = Model; children = (SHAPEH, BOXH, GONE); sourceTree = "<group>"; };
        SHAPEH = { isa = PBXFileReference; path = Shape.h; sourceTree = "<group>"; };
        BOXH = { isa = PBXFileReference; path = Box.h; sourceTree = "<group>"; };
        GONE = { isa = PBXFileReference; path = Gone.h; sourceTree = "<group>"; };
        APPH = { isa = PBXFileReference; path = App.h; sourceTree = SOURCE_ROOT; };
        APPM = { isa = PBXFileReference; path = App.m; sourceTree = "<group>"; };
        FW = { isa = PBXGroup; name = Frameworks; children = (KIT); sourceTree = "<group>"; };
        KIT = { isa = PBXFileReference; lastKnownFileType = wrapper.framework; path = ")" +
               (root / "Kit.framework").string() + R"("; sourceTree = "<absolute>"; };
        LOOP = { isa = PBXGroup; name = Loop; children = (LOOP, MAIN); sourceTree = "<group>"; };
    };
    rootObject = ROOT;
})";
    }
};

// Categories are written with their name in parentheses, as in Box(Sizing), so one comparison
// covers both the names and the order.
std::vector<std::string> classNames(const std::vector<std::shared_ptr<ObjCInterface>>& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i->className + (i->isCategory() ? "(" + i->categoryName + ")" : ""));
    return out;
}

TEST(ObjCProject, AProjectFileGivesItsGroupsFilesAndDeclarations) {
    ProjectTree t;
    // The project may be named by its folder, by the folder with a trailing slash, or by the file
    // inside it, and all three must give the same result.
    for (fs::path path : {t.root / "App.xcodeproj", t.root / "App.xcodeproj/", t.root / "App.xcodeproj" / "project.pbxproj"}) {
        auto read = ObjCProject::initWithProject(path.string());
        ASSERT_TRUE(read) << path << ": " << read.error().localizedDescription;
        const ObjCGroup& top = *(*read)->topLevelGroup();
        // The order follows the groups depth first: Model comes before App.h among the children of
        // Sources. KitView is absent, because the framework is listed without its headers being
        // added to the project.
        EXPECT_EQ(classNames(top.allClassInterfaces()), (std::vector<std::string>{"Shape", "Box", "AppDelegate"})) << path;
        EXPECT_EQ(classNames(top.allCategoryInterfaces()), std::vector<std::string>{"Box(Sizing)"});
        ASSERT_TRUE(top.protocolNamed("Drawable"));
        // A declaration leads back to the file it was read from.
        EXPECT_EQ(top.protocolNamed("Drawable")->headerFile->fileName, "Shape.h");
        EXPECT_EQ(top.interfaceForClassNamed("Box")->superclassName, "Shape");
        // Sizing is the name of a category, and the lookup goes by class name.
        EXPECT_FALSE(top.interfaceForClassNamed("Sizing"));
        EXPECT_FALSE(top.interfaceForClassNamed("NotAHeader"));  // only headers are read
        auto frameworks = top.allFrameworks();
        ASSERT_EQ(frameworks.size(), 1u);
        EXPECT_EQ(frameworks[0]->fileName, "Kit.framework");
        // The reference is marked absolute, so its path is used as it stands and not joined to a
        // group's folder.
        EXPECT_EQ(frameworks[0]->path, (t.root / "Kit.framework").string());
    }
    auto read = ObjCProject::initWithProject((t.root / "App.xcodeproj").string());
    const ObjCGroup& top = *(*read)->topLevelGroup();
    // MAIN's children: Sources, Frameworks, Loop (the dangling id is dropped).
    ASSERT_EQ(top.children().size(), 3u);
    // Children hold either a group or a file; std::get throws if the kind is not the expected one,
    // which fails the test.
    auto sources = std::get<std::shared_ptr<ObjCGroup>>(top.children()[0]);
    // SRC has no name, so its title falls back to its path. MODEL has both and shows its name,
    // while its path still locates the headers, as the check of Shape.h's path below confirms.
    EXPECT_EQ(sources->title(), "Sources");
    auto model = std::get<std::shared_ptr<ObjCGroup>>(sources->children()[0]);
    EXPECT_EQ(model->title(), "The Model");
    ASSERT_EQ(model->children().size(), 3u);  // the missing header stays a file, declaring nothing
    auto gone = std::get<std::shared_ptr<ObjCFile>>(model->children()[2]);
    EXPECT_EQ(gone->fileName, "Gone.h");
    EXPECT_TRUE(gone->interfaces.empty());
    EXPECT_EQ(std::get<std::shared_ptr<ObjCFile>>(model->children()[0])->path, (t.root / "Sources/Model/Shape.h").string());
    // A group inside itself (or its parent) is read once.
    auto loop = std::get<std::shared_ptr<ObjCGroup>>(top.children()[2]);
    EXPECT_EQ(loop->title(), "Loop");
    // Its two children are itself and MAIN. Both are already being read when they are reached, so
    // both are dropped; following them would never end.
    EXPECT_TRUE(loop->children().empty());
}

TEST(ObjCProject, ProjectBuilderReferenceTypes) {
    ProjectTree t;
    // These references carry a numeric refType in place of sourceTree, and both numbers used must
    // lead to the files under the project's folder. The framework is recognised by its isa alone,
    // since it has no lastKnownFileType.
    t.write("App.xcodeproj/project.pbxproj", R"({
        objects = {
            R = { isa = PBXProject; mainGroup = M; };
            M = { isa = PBXGroup; children = (A, B, F); refType = 4; };
            A = { isa = PBXFileReference; path = App.h; refType = 2; };
            B = { isa = PBXFileReference; path = Sources/Model/Box.h; refType = 4; };
            F = { isa = PBXFrameworkReference; path = Kit.framework; refType = 2; };
        };
        rootObject = R;
    })");
    auto read = ObjCProject::initWithProject((t.root / "App.xcodeproj").string());
    ASSERT_TRUE(read);
    const ObjCGroup& top = *(*read)->topLevelGroup();
    EXPECT_EQ(classNames(top.allClassInterfaces()), (std::vector<std::string>{"AppDelegate", "Box"}));
    ASSERT_EQ(top.allFrameworks().size(), 1u);
    EXPECT_EQ(top.allFrameworks()[0]->path, (t.root / "Kit.framework").string());
}

TEST(ObjCProject, FilesThatAreNoProjectAreRefused) {
    ProjectTree t;
    // Each text fails at a different step: it is empty, is no property list, has no rootObject,
    // has a project without a mainGroup, is an array at the top, or has an array where the objects
    // should be a dictionary.
    const char* texts[] = {"", "not a plist {", "{ objects = {}; }", "{ objects = { R = { isa = PBXProject; }; }; rootObject = R; }",
                           "( 1, 2 )", "{ objects = (); rootObject = R; }"};
    for (const char* text : texts) {
        t.write("App.xcodeproj/project.pbxproj", text);
        EXPECT_FALSE(ObjCProject::initWithProject((t.root / "App.xcodeproj").string())) << text;
    }
    EXPECT_FALSE(ObjCProject::initWithProject((t.root / "Nowhere.xcodeproj").string()));
}

TEST(ObjCProject, AHeadersDirectoryReadsItsHeadersByName) {
    ProjectTree t;
    auto project = ObjCProject::initWithDirectory((t.root / "Kit.framework" / "Headers").string());
    // Kit.h sorts before KitButton.h because the dot precedes the B. A directory is listed in no
    // fixed order, so this result depends on the names being sorted.
    EXPECT_EQ(classNames(project->topLevelGroup()->allClassInterfaces()), (std::vector<std::string>{"KitView", "KitButton"}));
    // The two headers; notes.txt is not taken in even as a file.
    EXPECT_EQ(project->topLevelGroup()->children().size(), 2u);
    // A missing directory gives an empty project, whereas initWithProject returns an error for a
    // missing project.
    EXPECT_TRUE(ObjCProject::initWithDirectory((t.root / "None" / "Headers").string())->topLevelGroup()->children().empty());
}

TEST(ObjCProject, DeepNestingIsCutShort) {
    // A chain of 500 groups: read to the depth limit, without exhausting the stack.
    std::string objects = "R = { isa = PBXProject; mainGroup = G0; };\n";
    // Each group names the next as its only child, from G0 to G499. G500 is never defined, so
    // without a limit the chain would end there.
    for (int i = 0; i < 500; ++i) {
        std::string line = "G";
        line.append(std::to_string(i)).append(" = { isa = PBXGroup; children = (G").append(std::to_string(i + 1)).append("); };\n");
        objects.append(line);
    }
    std::string text = "{ objects = {";
    text.append(objects).append("}; rootObject = R; }");
    // Parses text from memory, and since the chain lists no files, the folder given need not
    // exist.
    auto read = ObjCProject::projectFromText(text, "/nowhere");
    ASSERT_TRUE(read);
    int depth = 0;
    // A borrowed pointer: read keeps the project, and with it the whole chain, alive during the
    // walk.
    const ObjCGroup* g = (*read)->topLevelGroup().get();
    while (!g->children().empty()) {
        g = std::get<std::shared_ptr<ObjCGroup>>(g->children()[0]).get();
        ++depth;
    }
    // The upper bound holds the reader to its limit, and the lower one shows that it does not give
    // up early. One step of slack either way leaves open whether the top group counts as a level.
    EXPECT_LE(depth, ObjCProject::MaximumGroupDepth + 1);
    EXPECT_GE(depth, ObjCProject::MaximumGroupDepth - 1);
}

}  // namespace
