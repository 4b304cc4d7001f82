/*
 * Tests of MacroGroupFile's Write and Import, run against a MacroLibrary kept in a temporary
 * folder. The GroupFile fixture builds a two-group library from a string, points it at macro.xml
 * and saves it, so each test starts with a file on disk to compare against. Each Import is judged
 * by its status, the zero-based index of the bad group and step (-1 when no single step is at
 * fault), the resulting group list and whether macro.xml changed. A refused import must leave both
 * the groups in memory and the file untouched, and an accepted one must load again from macro.xml.
 */
#include "data/MacroGroupFile.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "data/MacroLibrary.h"
#include "data/TempDir.h"

namespace {

using Status = MacroGroupFile::Status;

// The name holds '&', '<' and '>' to exercise attribute escaping. 0x70004 is written to the file
// as 458756 and 0xC00CD as 786637, because codes are stored in decimal.
MacroGroup Sample() {
    return MacroGroup{"Combo & <more>",
                      {{0x00070004, 1, 50, "A"}, {0x00070004, 0, 12, "A"}, {0x000C00CD, 1, 0, "Play Pause"}}};
}

// The second group's name matches Sample's name, so importing Sample always collides with an
// existing name.
struct GroupFile : ::testing::Test {
    TempDir dir;
    MacroLibrary library;
    void SetUp() override {
        ASSERT_TRUE(library.LoadFromBuffer(
            "<config group=\"0\"/><macro><group name=\"Group 0\"><item code=\"458756\" state=\"1\"/></group>"
            "<group name=\"Combo &amp; &lt;more&gt;\"/></macro>"));
        library.Load(dir.File("macro.xml"));  // sets the path; the file does not exist yet
        // Load has only set the path, so this Save creates macro.xml. The tests can then compare
        // it byte for byte before and after.
        ASSERT_TRUE(library.Save());
    }
};

TEST_F(GroupFile, ExportWritesOneGroupInTheLibraryForm) {
    const std::string path = dir.File("combo.xml");
    ASSERT_TRUE(MacroGroupFile::Write(Sample(), path));
    // '&' and '<' are escaped but '>' is left as it is. Each step is one self-closing item with
    // every attribute written out, the delay 0 included.
    EXPECT_EQ(ReadText(path),
              "<?xml version=\"1.0\"?>\n"
              "<group name=\"Combo &amp; &lt;more>\">\n"
              "\t<item code=\"458756\" state=\"1\" delay=\"50\" name=\"A\" />\n"
              "\t<item code=\"458756\" state=\"0\" delay=\"12\" name=\"A\" />\n"
              "\t<item code=\"786637\" state=\"1\" delay=\"0\" name=\"Play Pause\" />\n"
              "</group>\n");
    // The folder holds only macro.xml from SetUp and combo.xml.
    EXPECT_EQ(dir.EntryCount(), 2u) << "no temporary file is left beside it";
}

TEST_F(GroupFile, ExportThenImportGivesTheSameStepsUnderAFreeName) {
    const std::string path = dir.File("combo.xml");
    ASSERT_TRUE(MacroGroupFile::Write(Sample(), path));

    const auto r = MacroGroupFile::Import(library, path);
    ASSERT_EQ(r.status, Status::kOk);
    // Two groups from SetUp plus the one imported.
    ASSERT_EQ(library.Groups().size(), 3u);
    // The name is taken, so it is numbered the way new groups are: from the group count on.
    EXPECT_EQ(library.Groups()[2].name, "Combo & <more> 2");
    EXPECT_EQ(library.Groups()[2].steps, Sample().steps);
    // Saved at once.
    MacroLibrary reread;
    ASSERT_TRUE(reread.Load(dir.File("macro.xml")));
    EXPECT_EQ(reread.Groups(), library.Groups());
}

TEST_F(GroupFile, ImportOfAWholeLibraryAppendsEveryGroup) {
    MacroLibrary other;
    ASSERT_TRUE(other.LoadFromBuffer(
        "<config/><macro><group name=\"Group 0\"><item code=\"458757\" state=\"1\" delay=\"3\"/></group>"
        "<group><item code=\"458758\" state=\"0\"/></group><group name=\"Fresh\"/></macro>"));
    // ToXml gives the whole library form, <config> included, so this file is a full macro.xml
    // rather than a lone group.
    WriteText(dir.File("other.xml"), other.ToXml());

    const auto r = MacroGroupFile::Import(library, dir.File("other.xml"));
    ASSERT_EQ(r.status, Status::kOk);
    std::vector<std::string> names;
    for (const MacroGroup& g : library.Groups()) names.push_back(g.name);
    // "Group 0" is taken (n starts at 2 groups), an unnamed group gets a new group's name.
    EXPECT_EQ(names, (std::vector<std::string>{"Group 0", "Combo & <more>", "Group 0 2", "Group 3", "Fresh"}));
    // The delay of 3 survives, and the name is empty because the item has no name attribute.
    EXPECT_EQ(library.Groups()[2].steps, (std::vector<MacroStep>{{0x00070005, 1, 3, ""}}));
}

TEST_F(GroupFile, BadFilesChangeNothing) {
    const std::string before = ReadText(dir.File("macro.xml"));
    // Spaces alone reach kMaxFileBytes, so the tags push the file just past the size limit.
    const std::string big = "<group name=\"x\">" + std::string(MacroLibrary::kMaxFileBytes, ' ') + "</group>";
    std::string manySteps = "<group name=\"x\">";
    // The loop runs with <=, so it writes kMaxSteps + 1 steps, one more than the library allows.
    for (size_t i = 0; i <= MacroLibrary::kMaxSteps; ++i) manySteps += "<i code=\"4\" state=\"1\"/>";
    manySteps += "</group>";
    const struct {
        const char* what;
        std::string bytes;
        Status status;
        // For the step errors, badGroup and badStep are zero-based. In "no code" the empty first
        // group passes and the fault is step 0 of group 1.
        int badGroup, badStep;
    } cases[] = {
        {"not xml", "this is no macro", Status::kNotXml, -1, -1},
        {"torn xml", "<group name=\"x\"><item code=\"4\"", Status::kNotXml, -1, -1},
        {"empty", "", Status::kNoGroup, -1, -1},
        {"other document", "<positions><key/></positions>", Status::kNoGroup, -1, -1},
        {"settings only", "<config type=\"1\"/>", Status::kNoGroup, -1, -1},
        {"code 0", "<group name=\"x\"><item code=\"458756\" state=\"1\"/><item code=\"0\" state=\"0\"/></group>",
         Status::kBadStep, 0, 1},
        {"no code", "<macro><group/><group><item state=\"1\"/></group></macro>", Status::kBadStep, 1, 0},
        {"odd state", "<group><item code=\"458756\" state=\"7\"/></group>", Status::kBadStep, 0, 0},
        {"huge file", big, Status::kTooLarge, -1, -1},
        {"too many steps", manySteps, Status::kOverLimit, -1, -1},
    };
    // Every case overwrites bad.xml and imports into the same library, so a case that wrongly
    // added groups would also make the later checks fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir.File("bad.xml"), c.bytes);
        const auto r = MacroGroupFile::Import(library, dir.File("bad.xml"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.badGroup, c.badGroup);
        EXPECT_EQ(r.badStep, c.badStep);
        EXPECT_EQ(library.Groups().size(), 2u);
        EXPECT_EQ(ReadText(dir.File("macro.xml")), before);
    }
    // A missing file and a path that names a folder are both reported as unreadable.
    EXPECT_EQ(MacroGroupFile::Import(library, dir.File("missing.xml")).status, Status::kUnreadable);
    EXPECT_EQ(MacroGroupFile::Import(library, dir.path().string()).status, Status::kUnreadable);
}

// Builds a <macro> with `groups` groups, all named `name`; only the first group holds stepsInFirst
// key-A presses. For example, GroupsFile(2, 1) gives one group with a step followed by one empty
// group.
std::string GroupsFile(size_t groups, size_t stepsInFirst, const std::string& name = "g") {
    std::string s = "<macro>";
    for (size_t g = 0; g < groups; ++g) {
        s += "<group name=\"" + name + "\">";
        if (g == 0)
            for (size_t i = 0; i < stepsInFirst; ++i) s += "<i code=\"458756\" state=\"1\"/>";
        s += "</group>";
    }
    return s + "</macro>";
}

// Import, the library's editing and its loading share one set of limits: what
// would take the library past them is refused whole and macro.xml stays as it
// was, and what is accepted loads again at the next start.
TEST_F(GroupFile, ImportStaysWithinTheLibrarysLimits) {
    // The library holds two groups and one step.
    const size_t kGroups = MacroLibrary::kMaxGroups, kSteps = MacroLibrary::kMaxSteps;
    // A file just within the size limit whose group name alone fills it.
    const std::string longName(MacroLibrary::kMaxFileBytes - 64, 'n');
    // Counted against the 2 groups and 1 step already held. kSteps more steps gives kSteps + 1 in
    // total, and kGroups - 1 more groups gives kGroups + 1. The two kOk cases land exactly on
    // kSteps and on kGroups. The long name is refused even though the file itself is under the
    // size limit.
    const struct {
        const char* what;
        std::string bytes;
        Status status;
    } cases[] = {
        {"one group of one step too many", GroupsFile(1, kSteps), Status::kOverLimit},
        {"one group too many", GroupsFile(kGroups - 1, 0), Status::kOverLimit},
        {"a file's groups beyond the limit", GroupsFile(kGroups + 1, 0), Status::kOverLimit},
        {"a name too long to save", GroupsFile(1, 0, longName), Status::kOverLimit},
        {"up to the step limit", GroupsFile(1, kSteps - 1), Status::kOk},
        {"up to the group limit", GroupsFile(kGroups - 2, 0), Status::kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file comes first, so SetUp's Load only sets the path and does not read back
        // groups that an earlier kOk case saved.
        std::remove(dir.File("macro.xml").c_str());
        SetUp();
        const std::string before = ReadText(dir.File("macro.xml"));
        WriteText(dir.File("many.xml"), c.bytes);
        EXPECT_EQ(MacroGroupFile::Import(library, dir.File("many.xml")).status, c.status);
        // Whether the import was accepted or refused, macro.xml must load and match the groups in
        // memory.
        MacroLibrary next;  // the next start
        ASSERT_TRUE(next.Load(dir.File("macro.xml")));
        EXPECT_EQ(next.Groups(), library.Groups());
        // Accepted cases grew the library, so the unchanged-count and unchanged-file checks apply
        // only to refusals.
        if (c.status == Status::kOk) continue;
        EXPECT_EQ(library.Groups().size(), 2u);
        EXPECT_EQ(ReadText(dir.File("macro.xml")), before);
    }
}

TEST_F(GroupFile, ImportThatCannotBeSavedAddsNothing) {
    MacroGroupFile::Write(Sample(), dir.File("combo.xml"));
    // Nothing is loaded from the missing path, so the two groups from SetUp stay in memory.
    library.Load(dir.File("gone/macro.xml"));  // a folder that does not exist: saves fail
    // Import could not save, so it also keeps none of the groups in memory.
    EXPECT_EQ(MacroGroupFile::Import(library, dir.File("combo.xml")).status, Status::kNotSaved);
    EXPECT_EQ(library.Groups().size(), 2u);
}

}  // namespace
