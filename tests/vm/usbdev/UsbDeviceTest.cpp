// kbconf-usbdev's device against a test that plays the kernel: CMD_SUBMIT and
// CMD_UNLINK PDUs as vhci-hcd sends them (big-endian headers, raw setup
// packets) over a socket pair, the returns read back and checked.

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "platform/linux/HidReportDescriptor.h"
#include "platform/sim/SimControl.h"
#include "platform/sim/SimFunctionKeys.h"
#include "platform/sim/SimSetup.h"
#include "protocol/DeviceTable.h"
#include "vm/usbdev/KeyReportState.h"
#include "vm/usbdev/UsbDevCommands.h"
#include "vm/usbdev/UsbIpProtocol.h"
#include "vm/usbdev/UsbKeyboardServer.h"
#include "vm/usbdev/VhciPort.h"

namespace fs = std::filesystem;
using namespace kbusb;
using platform::linuxhid::UniqueFd;
using platform::sim::SimKeyboardModel;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Reply {
    Return ret;
    Bytes data;
};

// The emulated keyboard served on one end of a socket pair; the test is the
// kernel on the other.
class Rig {
public:
    explicit Rig(const char* model) {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("kbconf-usbdev-" + std::to_string(rd()));
        fs::create_directories(dir / "vhci");
        platform::sim::SimHidBus::Options bus;
        bus.logFromEnvironment = false;
        bus.logPath = (dir / "sim.log").string();
        setup = platform::sim::MakeSimSetup(model, bus);
        keys = std::make_unique<platform::sim::SimFunctionKeys>(setup.bus.get(), "installed", platform::SteadyClock(),
                                                                false);
        control = std::make_unique<platform::sim::SimControl>(setup, *keys);
        UsbKeyboardServer::Options options;
        options.vhciFolder = (dir / "vhci").string();
        options.logPath = bus.logPath;
        server = std::make_unique<UsbKeyboardServer>(setup, keys->Keys(), options);
        commands = std::make_unique<UsbDevCommands>(*control, *server);
    }
    ~Rig() {
        commands.reset();
        server.reset();
        control.reset();
        keys.reset();
        setup = {};
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Connect() {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        kernel = UniqueFd(pair[1]);
        std::string why;
        ASSERT_TRUE(server->AttachSocket(UniqueFd(pair[0]), &why)) << why;
    }

    void Write(const Bytes& b) { ASSERT_EQ(::send(kernel.Get(), b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }

    uint32_t SendControl(std::array<uint8_t, 8> setupBytes, const Bytes& out = {}) {
        Command c;
        c.command = kCmdSubmit;
        c.seqnum = ++seq;
        c.devid = 0x00010002;
        const SetupPacket s = SetupPacket::FromBytes(setupBytes.data());
        c.direction = s.DeviceToHost() ? kDirIn : kDirOut;
        c.bufferLength = s.DeviceToHost() ? s.length : static_cast<int32_t>(out.size());
        c.transferFlags = s.DeviceToHost() ? 0x200 : 0;
        c.numberOfPackets = -1;  // as vhci leaves it for non-ISO pipes
        c.setup = setupBytes;
        Header h = EncodeCommand(c);
        Bytes pdu(h.begin(), h.end());
        pdu.insert(pdu.end(), out.begin(), out.end());
        Write(pdu);
        return c.seqnum;
    }
    uint32_t SendInterrupt(uint32_t ep, bool in, int32_t length, const Bytes& out = {}) {
        Command c;
        c.command = kCmdSubmit;
        c.seqnum = ++seq;
        c.direction = in ? kDirIn : kDirOut;
        c.ep = ep;
        c.bufferLength = in ? length : static_cast<int32_t>(out.size());
        c.interval = 1;
        Header h = EncodeCommand(c);
        Bytes pdu(h.begin(), h.end());
        pdu.insert(pdu.end(), out.begin(), out.end());
        Write(pdu);
        return c.seqnum;
    }
    uint32_t SendUnlink(uint32_t target) {
        Command c;
        c.command = kCmdUnlink;
        c.seqnum = ++seq;
        c.unlinkSeqnum = target;
        Header h = EncodeCommand(c);
        Write(Bytes(h.begin(), h.end()));
        return c.seqnum;
    }

    // The next return; false on EOF or after 5 s. IN data is read with it
    // (the test knows which seqnums were IN: it asks by `in`).
    bool Read(Reply* r, bool in) {
        Header h;
        if (!ReadFull(h.data(), h.size()) || !ParseReturn(h.data(), &r->ret)) return false;
        r->data.assign(in && r->ret.command == kRetSubmit ? static_cast<size_t>(r->ret.actualLength) : 0, 0);
        return r->data.empty() || ReadFull(r->data.data(), r->data.size());
    }
    bool ReadFull(uint8_t* p, size_t n) {
        while (n) {
            pollfd fd{kernel.Get(), POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0) return false;
            const ssize_t got = ::recv(kernel.Get(), p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    // A control transfer answered in order: its status and IN data.
    Reply Control(std::array<uint8_t, 8> setupBytes, const Bytes& out = {}) {
        const uint32_t s = SendControl(setupBytes, out);
        Reply r;
        EXPECT_TRUE(Read(&r, (setupBytes[0] & 0x80) != 0));
        EXPECT_EQ(r.ret.command, kRetSubmit);
        EXPECT_EQ(r.ret.seqnum, s);
        return r;
    }
    Bytes GetDescriptor(uint8_t type, uint8_t index, uint16_t length, uint8_t recipient = 0, uint16_t wIndex = 0) {
        Reply r = Control({static_cast<uint8_t>(0x80 | recipient), 0x06, index, type, static_cast<uint8_t>(wIndex),
                           static_cast<uint8_t>(wIndex >> 8), static_cast<uint8_t>(length),
                           static_cast<uint8_t>(length >> 8)});
        EXPECT_EQ(r.ret.status, 0) << "descriptor " << int(type);
        return r.data;
    }
    std::string Log() { return ReadFile(dir / "sim.log"); }

    fs::path dir;
    platform::sim::SimSetup setup;
    std::unique_ptr<platform::sim::SimFunctionKeys> keys;
    std::unique_ptr<platform::sim::SimControl> control;
    std::unique_ptr<UsbKeyboardServer> server;
    std::unique_ptr<UsbDevCommands> commands;
    UniqueFd kernel;
    uint32_t seq = 0x100;
};

struct ParsedInterface {
    uint8_t number = 0, cls = 0, subclass = 0, protocol = 0;
    uint16_t reportLength = 0;
    std::vector<std::array<uint8_t, 4>> endpoints;  // address, attributes, max packet, interval
};

// Walks a configuration bundle as usbcore does: descriptors by their lengths.
std::vector<ParsedInterface> ParseConfiguration(const Bytes& b) {
    std::vector<ParsedInterface> out;
    for (size_t i = 0; i + 2 <= b.size() && b[i] >= 2; i += b[i]) {
        const uint8_t* d = b.data() + i;
        if (d[1] == 4) out.push_back({d[2], d[5], d[6], d[7], 0, {}});
        if (d[1] == 0x21 && !out.empty()) out.back().reportLength = static_cast<uint16_t>(d[7] | d[8] << 8);
        if (d[1] == 5 && !out.empty()) out.back().endpoints.push_back({d[2], d[3], d[4], d[6]});
    }
    return out;
}

}  // namespace

TEST(UsbKeyboard, EnumeratesWithTheCollectionsTheLinuxBackendExpects) {
    struct Case {
        const char* model;
        uint16_t product;
        uint16_t bcdDevice;  // what the firmware gives as its release number
        size_t interfaces;
        size_t tableRow;
    };
    for (const Case& t : {Case{"7080", 0x7080, 0x0001, 2, 0}, Case{"7fff", 0x7FFF, 0x0100, 3, 1}}) {
        SCOPED_TRACE(t.model);
        Rig rig(t.model);
        rig.Connect();

        // The kernel's order: device (64, then 18), configuration (9, then all), strings.
        Bytes device = rig.GetDescriptor(1, 0, 64);
        ASSERT_EQ(device.size(), 18u);
        EXPECT_EQ(device[1], 1);
        EXPECT_EQ(device[7], 64);  // ep0 max packet
        EXPECT_EQ(device[8] | device[9] << 8, 0x1A2C);
        EXPECT_EQ(device[10] | device[11] << 8, t.product);
        EXPECT_EQ(device[12] | device[13] << 8, t.bcdDevice);
        EXPECT_EQ(rig.GetDescriptor(1, 0, 18), device);

        Bytes head = rig.GetDescriptor(2, 0, 9);
        ASSERT_EQ(head.size(), 9u);
        const uint16_t total = static_cast<uint16_t>(head[2] | head[3] << 8);
        Bytes config = rig.GetDescriptor(2, 0, total);
        ASSERT_EQ(config.size(), total);
        EXPECT_EQ(config[4], t.interfaces);
        EXPECT_EQ(config[7] & 0x80, 0x80);

        EXPECT_EQ(rig.GetDescriptor(3, 0, 255), (Bytes{4, 3, 0x09, 0x04}));
        Bytes product = rig.GetDescriptor(3, device[15], 255, 0, 0x0409);
        ASSERT_GE(product.size(), 4u);
        EXPECT_EQ(product[0], product.size());
        EXPECT_EQ(product[1], 3);
        // A USB 2.0 full-speed device has no qualifier: it stalls.
        EXPECT_EQ(rig.Control({0x80, 0x06, 0x00, 0x06, 0, 0, 10, 0}).ret.status, kStatusStall);

        EXPECT_EQ(rig.Control({0x00, 0x09, 0x01, 0, 0, 0, 0, 0}).ret.status, 0);  // SET_CONFIGURATION 1
        EXPECT_EQ(rig.Control({0x80, 0x08, 0, 0, 0, 0, 1, 0}).data, Bytes{1});

        // Each interface's report descriptor, read as usbhid does, gives the
        // collections and report lengths the firmware model has.
        const auto interfaces = ParseConfiguration(config);
        ASSERT_EQ(interfaces.size(), t.interfaces);
        const auto sim = rig.setup.keyboard->Interfaces();
        for (const auto& i : interfaces) {
            SCOPED_TRACE("interface " + std::to_string(i.number));
            EXPECT_EQ(i.cls, 3);
            EXPECT_EQ(i.subclass, i.number == 0 ? 1 : 0);  // only interface 0 is a boot keyboard
            ASSERT_FALSE(i.endpoints.empty());
            EXPECT_EQ(i.endpoints[0][0] & 0x80, 0x80);  // interrupt IN first: usbhid needs it
            for (const auto& ep : i.endpoints) {
                EXPECT_EQ(ep[1], 3);
                EXPECT_LE(ep[2], 64);
                EXPECT_GE(ep[3], 1);
            }
            EXPECT_EQ(rig.Control({0x21, 0x0A, 0, 0, i.number, 0, 0, 0}).ret.status, 0);  // SET_IDLE
            Bytes report = rig.GetDescriptor(0x22, 0, i.reportLength, 1, i.number);
            ASSERT_EQ(report.size(), i.reportLength);
            auto parsed = platform::linuxhid::ParseReportDescriptor(report.data(), report.size());
            std::vector<platform::sim::SimInterface> expected;
            for (const auto& s : sim)
                if (s.mi == i.number) expected.push_back(s);
            ASSERT_EQ(parsed.size(), expected.size());
            for (size_t k = 0; k < parsed.size(); ++k) {
                SCOPED_TRACE("collection " + std::to_string(k + 1));
                EXPECT_EQ(parsed[k].caps.usagePage, expected[k].caps.usagePage);
                EXPECT_EQ(parsed[k].caps.usage, expected[k].caps.usage);
                EXPECT_EQ(parsed[k].caps.inputReportLength, expected[k].caps.inputReportLength);
                EXPECT_EQ(parsed[k].caps.outputReportLength, expected[k].caps.outputReportLength);
                EXPECT_EQ(parsed[k].caps.featureReportLength, expected[k].caps.featureReportLength);
            }
            // The row the program opens: interface 1 collection 7 (feature
            // reports) or interface 2, a node with a single collection.
            const auto& row = protocol::DeviceTable[t.tableRow];
            if (i.number == row.interfaceNumber) {
                ASSERT_EQ(parsed.size(), row.collectionNumber < 0 ? 1u : size_t(row.collectionNumber));
                const auto& caps = parsed.back().caps;
                EXPECT_EQ(row.protocol == protocol::FeatureReports ? caps.featureReportLength : caps.outputReportLength,
                          row.protocol == protocol::FeatureReports ? 8 : 65);
            }
        }
    }
}

TEST(UsbKeyboard, FeatureAndOutputReportsReachTheFirmwareAndTheLog) {
    Rig rig("7080");
    rig.Connect();
    // HIDIOCSFEATURE: SET_REPORT(feature, id 7) with the id as first data byte.
    EXPECT_EQ(
        rig.Control({0x21, 0x09, 0x07, 0x03, 0x01, 0x00, 0x08, 0x00}, {0x07, 0xFF, 0xFF, 0x03, 0x02, 0x04, 0x01, 0x00})
            .ret.status,
        0);
    auto l = rig.setup.keyboard->Lighting();
    EXPECT_EQ(l.mode, 3);
    EXPECT_EQ(l.brightness, 2);
    EXPECT_EQ(l.speed, 4);
    EXPECT_EQ(l.flag, 1);

    // The version query: set, then HIDIOCGFEATURE (the reply starts with the id).
    EXPECT_EQ(rig.Control({0x21, 0x09, 0x07, 0x03, 0x01, 0x00, 0x08, 0x00}, {0x07, 0xF1, 0, 0, 0, 0, 0, 0}).ret.status,
              0);
    Reply version = rig.Control({0xA1, 0x01, 0x07, 0x03, 0x01, 0x00, 0x08, 0x00});
    EXPECT_EQ(version.ret.status, 0);
    EXPECT_EQ(version.data, (Bytes{0x07, 0x01, 0x00, 0, 0, 0, 0, 0}));

    // The reset as an output report on the interrupt OUT endpoint.
    Reply out;
    const uint32_t s = rig.SendInterrupt(3, false, 8, {0x07, 0xF0, 0xAA, 0, 0, 0, 0, 0});
    ASSERT_TRUE(rig.Read(&out, false));
    EXPECT_EQ(out.ret.seqnum, s);
    EXPECT_EQ(out.ret.status, 0);
    EXPECT_EQ(out.ret.actualLength, 8);
    EXPECT_EQ(rig.setup.keyboard->Lighting().resets, 1);

    // No feature report on the consumer collection, and no report id 9: stalled, and recorded.
    EXPECT_EQ(rig.Control({0x21, 0x09, 0x01, 0x03, 0x01, 0x00, 0x03, 0x00}, {0x01, 0x00, 0x00}).ret.status,
              kStatusStall);
    EXPECT_EQ(rig.Control({0xA1, 0x01, 0x09, 0x03, 0x01, 0x00, 0x08, 0x00}).ret.status, kStatusStall);

    // The emulator's lines, in order.
    const std::string log = rig.Log();
    const char* expected[] = {
        " 1a2c:7080 01 07 set_feature 07 ff ff 03 02 04 01 00\n",
        " 1a2c:7080 01 07 set_feature 07 f1 00 00 00 00 00 00\n",
        " 1a2c:7080 01 07 get_feature 07 01 00 00 00 00 00 00\n",
        " 1a2c:7080 01 07 output 07 f0 aa 00 00 00 00 00\n",
        " 1a2c:7080 01 01 set_feature_refused 01 00 00\n",
        " 1a2c:7080 01 -- get_feature_refused 09\n",
    };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "in:\n" << log;
        at = found;
    }
}

TEST(UsbKeyboard, FramesOfThe7fffGoThroughInterruptOut) {
    Rig rig("7fff");
    rig.Connect();
    Bytes frame(64, 0);
    const uint8_t head[] = {0xBB, 0xAA, 0x99, 0x88, 0xAA, 0x04, 0x02, 0x04, 0x01, 0x00};
    std::copy(std::begin(head), std::end(head), frame.begin());
    Reply out;
    const uint32_t s = rig.SendInterrupt(4, false, 64, frame);
    // A control request behind it proves no IN data followed the OUT return.
    const uint32_t after = rig.SendControl({0x80, 0x00, 0, 0, 0, 0, 2, 0});
    ASSERT_TRUE(rig.Read(&out, false));
    EXPECT_EQ(out.ret.seqnum, s);
    EXPECT_EQ(out.ret.actualLength, 64);
    ASSERT_TRUE(rig.Read(&out, true));
    EXPECT_EQ(out.ret.seqnum, after);
    EXPECT_EQ(out.data, (Bytes{0, 0}));

    const auto l = rig.setup.keyboard->Lighting();
    EXPECT_EQ(l.mode, 4);
    EXPECT_EQ(l.effectPackets, 1);
    EXPECT_NE(rig.Log().find(" 1a2c:7fff 02 -- output 00 bb aa 99 88 aa 04 02 04 01 00 00"), std::string::npos)
        << rig.Log();
    // The 7FFF has no feature reports.
    EXPECT_EQ(rig.Control({0xA1, 0x01, 0x00, 0x03, 0x02, 0x00, 0x40, 0x00}).ret.status, kStatusStall);
}

TEST(UsbKeyboard, InterruptInWaitsForAKeyAndUnlinkCancelsIt) {
    Rig rig("7080");
    rig.Connect();
    Reply r;
    const uint32_t held = rig.SendInterrupt(1, true, 8);
    // Answered in order: had the IN submit been answered, it would come first.
    const uint32_t status = rig.SendControl({0x80, 0x00, 0, 0, 0, 0, 2, 0});
    ASSERT_TRUE(rig.Read(&r, true));
    EXPECT_EQ(r.ret.seqnum, status);

    EXPECT_EQ(rig.commands->Run("press 7:4"), "ok");
    ASSERT_TRUE(rig.Read(&r, true));
    EXPECT_EQ(r.ret.seqnum, held);
    EXPECT_EQ(r.ret.status, 0);
    EXPECT_EQ(r.data, (Bytes{0, 0, 0x04, 0, 0, 0, 0, 0}));

    // Changes while no submit waits are kept in order, per interface.
    EXPECT_EQ(rig.commands->Run("press 7:e1"), "ok");
    EXPECT_EQ(rig.commands->Run("press c:e9"), "ok");
    EXPECT_EQ(rig.commands->Run("release 7:4"), "ok");
    const struct {
        uint32_t ep;
        Bytes report;
    } expected[] = {{2, {0x01, 0xE9, 0x00}}, {1, {0x02, 0, 0x04, 0, 0, 0, 0, 0}}, {1, {0x02, 0, 0, 0, 0, 0, 0, 0}}};
    for (const auto& e : expected) {
        const uint32_t s = rig.SendInterrupt(e.ep, true, e.ep == 1 ? 8 : 33);
        ASSERT_TRUE(rig.Read(&r, true));
        EXPECT_EQ(r.ret.seqnum, s);
        EXPECT_EQ(r.data, e.report);
    }

    // Unlink of a held submit: cancelled, and the next report goes to the
    // submit after it, never to the cancelled one.
    const uint32_t cancelled = rig.SendInterrupt(1, true, 8);
    const uint32_t unlink = rig.SendUnlink(cancelled);
    ASSERT_TRUE(rig.Read(&r, false));
    EXPECT_EQ(r.ret.command, kRetUnlink);
    EXPECT_EQ(r.ret.seqnum, unlink);
    EXPECT_EQ(r.ret.status, kStatusUnlinked);
    const uint32_t next = rig.SendInterrupt(1, true, 8);
    EXPECT_EQ(rig.commands->Run("release 7:e1"), "ok");
    ASSERT_TRUE(rig.Read(&r, true));
    EXPECT_EQ(r.ret.command, kRetSubmit);
    EXPECT_EQ(r.ret.seqnum, next);
    EXPECT_EQ(r.data, Bytes(8, 0));

    // Unlink of a submit already answered: status 0.
    const uint32_t late = rig.SendUnlink(next);
    ASSERT_TRUE(rig.Read(&r, false));
    EXPECT_EQ(r.ret.seqnum, late);
    EXPECT_EQ(r.ret.status, 0);

    // A pulled cable: a key held and a submit waiting, and nothing more on the
    // wire before the connection ends (no release report).
    EXPECT_EQ(rig.commands->Run("press 7:5"), "ok");
    const uint32_t pressed = rig.SendInterrupt(1, true, 8);
    ASSERT_TRUE(rig.Read(&r, true));
    EXPECT_EQ(r.ret.seqnum, pressed);
    rig.SendInterrupt(1, true, 8);
    EXPECT_EQ(rig.commands->Run("unplug"), "ok");
    EXPECT_FALSE(rig.Read(&r, true));
    EXPECT_EQ(rig.commands->Run("state").rfind("ok model=7080 plugged=no", 0), 0u);
}

TEST(KeyReportState, BootReportSlotsModifiersAndRollover) {
    KeyReportState s;
    // Six keys fill the slots in press order; a seventh is the rollover error.
    for (uint16_t u = 4; u <= 9; ++u) ASSERT_TRUE(s.Key(7, u, true));
    EXPECT_EQ(s.BootReport(), (Bytes{0, 0, 4, 5, 6, 7, 8, 9}));
    auto r = s.Key(7, 10, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bytes, (Bytes{0, 0, 1, 1, 1, 1, 1, 1}));
    r = s.Key(7, 5, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bytes, (Bytes{0, 0, 4, 6, 7, 8, 9, 10}));
    // Modifiers are bits, not slots; repeats and unreportable keys give nothing.
    r = s.Key(7, 0xE5, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bytes[0], 0x20);
    EXPECT_FALSE(s.Key(7, 0xE5, true));
    EXPECT_FALSE(s.Key(7, 0x02, true));
    EXPECT_FALSE(s.Key(9, 1, true));
    // Consumer keys: the newest held one is reported.
    EXPECT_EQ(s.Key(0x0C, 0xE9, true)->bytes, (Bytes{1, 0xE9, 0}));
    EXPECT_EQ(s.Key(0x0C, 0x192, true)->bytes, (Bytes{1, 0x92, 0x01}));
    EXPECT_EQ(s.Key(0x0C, 0x192, false)->bytes, (Bytes{1, 0xE9, 0}));
    EXPECT_EQ(s.Key(0x01, 0x82, true)->bytes, (Bytes{2, 0x82}));
}

TEST(UsbKeyboard, AttachesThroughTheVhciFolder) {
    EXPECT_EQ(VhciPort::FreeHsPorts("hub port sta spd dev      sockfd local_busid\n"
                                    "hs  0000 006 002 00010002 000003 0-0\n"
                                    "hs  0001 004 000 00000000 000000 0-0\n"
                                    "ss  0008 004 000 00000000 000000 0-0\n"),
              std::vector<int>{1});

    Rig rig("7080");
    std::string why;
    EXPECT_FALSE(rig.server->Attach(&why));  // no status file: vhci-hcd is not there
    EXPECT_NE(why.find("vhci-hcd"), std::string::npos) << why;

    const fs::path vhci = rig.dir / "vhci";
    std::ofstream(vhci / "status") << "hub port sta spd dev      sockfd local_busid\n"
                                      "hs  0000 006 002 00010002 000003 0-0\n"
                                      "hs  0001 004 000 00000000 000000 0-0\n"
                                      "ss  0008 004 000 00000000 000000 0-0\n";
    std::ofstream(vhci / "attach").flush();
    std::ofstream(vhci / "detach").flush();
    ASSERT_TRUE(rig.server->Attach(&why)) << why;
    EXPECT_TRUE(std::regex_match(ReadFile(vhci / "attach"), std::regex("1 [0-9]+ 65538 2")))
        << ReadFile(vhci / "attach");
    EXPECT_EQ(rig.server->GetStatus().port, 1);

    EXPECT_EQ(rig.commands->Run("unplug"), "ok");
    EXPECT_EQ(ReadFile(vhci / "detach"), "1");
    fs::remove(vhci / "attach");
    std::ofstream(vhci / "attach").flush();
    EXPECT_EQ(rig.commands->Run("plug 7fff"), "ok");
    EXPECT_TRUE(std::regex_match(ReadFile(vhci / "attach"), std::regex("1 [0-9]+ 65538 2")));
    const std::string state = rig.commands->Run("state");
    EXPECT_EQ(state.rfind("ok model=7fff plugged=yes version=1.0 keys=-", 0), 0u) << state;
    EXPECT_NE(state.find(" port=1 packets=0 effects=0"), std::string::npos) << state;
}
