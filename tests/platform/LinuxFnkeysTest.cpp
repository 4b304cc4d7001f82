/*
 * Tests the Linux platform pieces. It checks the mapping from HID page and usage to input key
 * codes and back, against a full keyboard-page table and a list of consumer and system keys. It
 * checks the virtual keyboard backend, which lists the keyboard only while its link reports
 * present and writes injected keys through that link. It checks the process runner, which splits a
 * command line and blocks until the child ends. It also checks the setup runner, which turns the
 * installer tool's install command into one privileged call and reports each failure as one line.
 */
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <memory>
#include <string>
#include <vector>

#include "fnkeys/VHidev.h"
#include "platform/linux/LinuxKeyCodes.h"
#include "platform/linux/LinuxProcessRunner.h"
#include "platform/linux/LinuxSetupRunner.h"
#include "platform/linux/VirtualKeyboardBackend.h"
#include "platform/sim/SimHidBus.h"

namespace {

// The kernel's keyboard-page table (hid-input), row by row as it is laid out
// there: 16 usages a row, 0 = unmapped.
constexpr uint16_t kKernelKeyboardPage[256] = {
    0,   0,   0,   0,   30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,   //
    50,  49,  24,  25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  2,   3,    //
    4,   5,   6,   7,   8,   9,   10,  11,  28,  1,   14,  15,  57,  12,  13,  26,   //
    27,  43,  43,  39,  40,  41,  51,  52,  53,  58,  59,  60,  61,  62,  63,  64,   //
    65,  66,  67,  68,  87,  88,  99,  70,  119, 110, 102, 104, 111, 107, 109, 106,  //
    105, 108, 103, 69,  98,  55,  74,  78,  96,  79,  80,  81,  75,  76,  77,  71,   //
    72,  73,  82,  83,  86,  127, 116, 117, 183, 184, 185, 186, 187, 188, 189, 190,  //
    191, 192, 193, 194, 134, 138, 130, 132, 128, 129, 131, 137, 133, 135, 136, 113,  //
    115, 114, 0,   0,   0,   121, 0,   89,  93,  124, 92,  94,  95,  0,   0,   0,    //
    122, 123, 90,  91,  85,  0,   0,   0,   0,   0,   0,   0,   111, 0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   179, 180, 0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   111, 0,   0,   0,   0,   0,   0,   0,    //
    29,  42,  56,  125, 97,  54,  100, 126, 164, 166, 165, 163, 161, 115, 114, 113,  //
    150, 158, 159, 128, 136, 177, 178, 176, 142, 152, 173, 140, 0,   0,   0,   0,    //
};

// Every keyboard usage from 0 to 255 must map exactly when its table entry is non-zero, and then
// to that entry.
TEST(LinuxKeyCodes, KeyboardPageAsTheKernelMapsIt) {
    for (int u = 0; u < 256; ++u) {
        uint16_t code = 0;
        const bool mapped = platform::linuxfk::HidToInputCode(7, static_cast<uint16_t>(u), &code);
        EXPECT_EQ(mapped, kKernelKeyboardPage[u] != 0) << "usage 0x" << std::hex << u;
        if (mapped) {
            EXPECT_EQ(code, kKernelKeyboardPage[u]) << "usage 0x" << std::hex << u;
        }
    }
}

TEST(LinuxKeyCodes, ConsumerAndSystemKeysOfTheKeyNameTable) {
    struct Case {
        uint16_t page, usage, code;
    } cases[] = {
        {0x0C, 0x00B5, KEY_NEXTSONG},  {0x0C, 0x00B6, KEY_PREVIOUSSONG}, {0x0C, 0x00B7, KEY_STOPCD},
        {0x0C, 0x00CD, KEY_PLAYPAUSE}, {0x0C, 0x00E2, KEY_MUTE},         {0x0C, 0x00E5, KEY_BASSBOOST},
        {0x0C, 0x00E9, KEY_VOLUMEUP},  {0x0C, 0x00EA, KEY_VOLUMEDOWN},   {0x0C, 0x0183, KEY_CONFIG},
        {0x0C, 0x018A, KEY_MAIL},      {0x0C, 0x0192, KEY_CALC},         {0x0C, 0x0194, KEY_FILE},
        {0x0C, 0x0221, KEY_SEARCH},    {0x0C, 0x0223, KEY_HOMEPAGE},     {0x0C, 0x0224, KEY_BACK},
        {0x0C, 0x0225, KEY_FORWARD},   {0x0C, 0x0226, KEY_STOP},         {0x0C, 0x0227, KEY_REFRESH},
        {0x0C, 0x022A, KEY_BOOKMARKS}, {0x01, 0x0081, KEY_POWER},        {0x01, 0x0082, KEY_SLEEP},
        {0x01, 0x0083, KEY_WAKEUP},
    };
    for (const Case& c : cases) {
        uint16_t code = 0, page = 0, usage = 0;
        ASSERT_TRUE(platform::linuxfk::HidToInputCode(c.page, c.usage, &code)) << std::hex << c.usage;
        EXPECT_EQ(code, c.code) << std::hex << c.usage;
        // The reverse mapping must give back the same page and usage, so for these keys the two
        // directions agree.
        ASSERT_TRUE(platform::linuxfk::InputCodeToHid(c.code, &page, &usage));
        EXPECT_EQ(page, c.page) << std::hex << c.usage;
        EXPECT_EQ(usage, c.usage);
    }
    // Usages the kernel leaves unmapped (loudness, bass and treble steps) and
    // the system usages below the system controls.
    uint16_t code = 0;
    // None of these consumer usages may have a key code.
    for (uint16_t usage : {0x00E7, 0x0152, 0x0153, 0x0154, 0x0155})
        EXPECT_FALSE(platform::linuxfk::HidToInputCode(0x0C, usage, &code)) << std::hex << usage;
    EXPECT_FALSE(platform::linuxfk::HidToInputCode(0x01, 0x30, &code));
    EXPECT_FALSE(platform::linuxfk::HidToInputCode(0x09, 0x01, &code));
}

// Where several usages share one key code, the reverse lookup returns the first of them. BTN_LEFT
// has no usage and is refused.
TEST(LinuxKeyCodes, FallbackFromKeyCodeTakesTheFirstUsage) {
    uint16_t page = 0, usage = 0;
    ASSERT_TRUE(platform::linuxfk::InputCodeToHid(KEY_BACKSLASH, &page, &usage));
    EXPECT_EQ(usage, 0x31);  // only the scan code tells 0x32 apart
    ASSERT_TRUE(platform::linuxfk::InputCodeToHid(KEY_F13, &page, &usage));
    EXPECT_EQ(page, 7);
    EXPECT_EQ(usage, 0x68);
    EXPECT_FALSE(platform::linuxfk::InputCodeToHid(BTN_LEFT, &page, &usage));
}

// The virtual keyboard as the device code finds it: listed only while the
// link is there, and its writes go through the link.
struct FakeLink : platform::linuxfk::VirtualKeyboardLink {
    // Controls what Present reports, so the test decides when the link exists.
    bool present = false;
    // A copy of every record sent, so the test can read back what an injected key wrote.
    std::vector<std::vector<uint8_t>> records;
    bool Present() override { return present; }
    bool SendRecord(const uint8_t* r, size_t len) override {
        records.emplace_back(r, r + len);
        // Every send succeeds, so a missing record can only mean no send was made.
        return true;
    }
};

TEST(VirtualKeyboardBackend, ListedWhileTheLinkIsPresent) {
    auto link = std::make_shared<FakeLink>();
    platform::sim::SimHidBus inner{platform::sim::SimHidBus::Options{false, {}, {}}};
    platform::linuxfk::VirtualKeyboardBackend backend(inner, link);
    VHidev vhid(&backend);
    std::string log;
    vhid.SetLogSink([&](const std::string& l) { log += l; });
    // With no link present, opening fails and the log reports no active device interfaces.
    EXPECT_FALSE(vhid.OpenVirtualKeyboard());
    EXPECT_NE(log.find("No active device interfaces found"), std::string::npos);

    link->present = true;
    ASSERT_TRUE(vhid.OpenVirtualKeyboard());
    // Page 0x0C, usage 0x0192 yields one 64-byte record whose bytes 2 and 3 hold the usage, low
    // byte first: 0x92 then 0x01.
    vhid.InjectKey(0x0C, 0x0192, true);
    ASSERT_EQ(link->records.size(), 1u);
    EXPECT_EQ(link->records[0].size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(link->records[0].begin(), link->records[0].begin() + 4),
              (std::vector<uint8_t>{0x05, 0x03, 0x92, 0x01}));
}

TEST(LinuxProcessRunner, SplitsStartsAndWaits) {
    using platform::linuxfk::LinuxProcessRunner;
    // Splitting drops the leading space and keeps backslashes as they are. A quoted argument
    // containing a space stays one argument, without its quotes.
    EXPECT_EQ(LinuxProcessRunner::SplitCommandLine(" install \"C:\\x y\\vhidflt.inf\" root\\vhidev"),
              (std::vector<std::string>{"install", "C:\\x y\\vhidflt.inf", "root\\vhidev"}));
    EXPECT_EQ(LinuxProcessRunner::SplitCommandLine(" remove root\\vhidev"),
              (std::vector<std::string>{"remove", "root\\vhidev"}));
    LinuxProcessRunner runner;
    const std::string marker = std::string(KBCONF_BINARY_DIR) + "/runner-marker";
    ::unlink(marker.c_str());
    // The shell exits with status 3 and RunAndWait still returns true, so the result means the
    // child started and was waited for, not that it exited with 0.
    EXPECT_TRUE(runner.RunAndWait("/bin/sh", " -c \"echo done > " + marker + "; exit 3\""));
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0);  // it had ended when RunAndWait returned
    ::unlink(marker.c_str());
    // A path that cannot start and an empty program both return false.
    EXPECT_FALSE(runner.RunAndWait("/nonexistent/devcon.exe", " remove root\\vhidev"));
    EXPECT_FALSE(runner.RunAndWait("", ""));
    const auto info = platform::ThisProcessInfo();
    // The module path names the running test binary.
    EXPECT_NE(info.modulePath.find("test_platform_linux_fnkeys"), std::string::npos);
}

// Remove returns true and update false, and neither calls the launcher. Install becomes one
// launcher call with the second constructor argument and the word install only; the .inf path and
// device id are dropped. Any other program runs directly, so its own echo lands in the log.
TEST(LinuxSetupRunner, TheInstallerToolBecomesOnePrivilegedStep) {
    // A stand-in for pkexec that notes its arguments.
    const std::string dir = std::string(KBCONF_BINARY_DIR) + "/setup-runner";
    const std::string fake = dir + "/pkexec", log = dir + "/log";
    ::mkdir(dir.c_str(), 0755);
    // The script at the launcher path appends its arguments as one line to the log.
    std::ofstream(fake) << "#!/bin/sh\necho \"$@\" >> " << log << "\n";
    ::chmod(fake.c_str(), 0755);
    ::unlink(log.c_str());
    platform::linuxfk::LinuxSetupRunner runner(fake, "/usr/libexec/kbconf/kbconf-setup");
    const std::string tool = "/opt/kbconf/driver/x64/devcon.exe";
    EXPECT_TRUE(runner.RunAndWait(tool, " remove root\\vhidev"));
    EXPECT_TRUE(runner.RunAndWait(tool, " install \"/opt/kbconf/driver/x64/vhidev.inf\" root\\vhidev"));
    EXPECT_FALSE(runner.RunAndWait(tool, " update"));
    EXPECT_TRUE(runner.RunAndWait("/bin/sh", " -c \"echo other >> " + log + "\""));
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(text.str(), "/usr/libexec/kbconf/kbconf-setup install\nother\n");
    // Without pkexec the installation does not start.
    platform::linuxfk::LinuxSetupRunner none(dir + "/missing");
    EXPECT_FALSE(none.RunAndWait(tool, " install \"x.inf\" root\\vhidev"));
}

// The launcher's outcome alone decides. Status 0 sets up silently, while any other status or a
// signal gives false and exactly one line that starts with the fixed prefix and holds the expected
// reason.
TEST(LinuxSetupRunner, OnlyStatusZeroSetsUpAndEveryFailureIsNamed) {
    const std::string dir = std::string(KBCONF_BINARY_DIR) + "/setup-outcomes";
    const std::string fake = dir + "/pkexec";
    ::mkdir(dir.c_str(), 0755);
    const std::string tool = "/opt/kbconf/driver/x64/devcon.exe";
    const std::string install = " install \"/opt/kbconf/driver/x64/vhidev.inf\" root\\vhidev";
    struct Case {
        const char* script;  // what the stand-in for pkexec does
        bool setUp;
        const char* says;
    };
    const Case cases[] = {
        {"exit 0", true, ""},
        {"exit 126", false, "the authentication dialog was dismissed (pkexec status 126)"},
        {"exit 127", false, "not authorised, or pkexec could not run /usr/libexec/kbconf/kbconf-setup"},
        {"exit 3", false, "/usr/libexec/kbconf/kbconf-setup failed with status 3"},
        {"kill -KILL $$", false, "ended by signal 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Rewrites the script per case, so each run ends the way its case says.
        std::ofstream(fake) << "#!/bin/sh\n" << c.script << "\n";
        ::chmod(fake.c_str(), 0755);
        std::vector<std::string> lines;
        // Each reported line is collected so the test can count them.
        platform::linuxfk::LinuxSetupRunner runner(fake, "/usr/libexec/kbconf/kbconf-setup",
                                                   [&](const std::string& l) { lines.push_back(l); });
        EXPECT_EQ(runner.RunAndWait(tool, install), c.setUp);
        if (c.setUp) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // rfind from position 0 returns 0 only when the line starts with the prefix.
            EXPECT_EQ(lines[0].rfind("the key service was not set up: ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        }
    }
    // A launcher that cannot start gives one line naming its path.
    std::vector<std::string> lines;
    platform::linuxfk::LinuxSetupRunner none(dir + "/missing", "/usr/libexec/kbconf/kbconf-setup",
                                             [&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(none.RunAndWait(tool, install));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot start " + dir + "/missing"), std::string::npos);
}

}  // namespace
