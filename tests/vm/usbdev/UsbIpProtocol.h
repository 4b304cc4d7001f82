#pragma once
// The USB/IP PDUs that pass between vhci-hcd and a device process after the
// attach: a 48-byte header in network byte order, the 8-byte setup packet
// inside it copied raw (so little-endian), then OUT data (submits) or IN data
// (returns). Pure functions over bytes; both directions are here, so tests can
// play the kernel's side.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kbusb {

inline constexpr uint32_t kCmdSubmit = 1;
inline constexpr uint32_t kCmdUnlink = 2;
inline constexpr uint32_t kRetSubmit = 3;
inline constexpr uint32_t kRetUnlink = 4;
inline constexpr uint32_t kDirOut = 0;
inline constexpr uint32_t kDirIn = 1;
inline constexpr size_t kHeaderSize = 48;

// Negative errno values as the kernel puts them in urb->status.
inline constexpr int32_t kStatusStall = -32;      // -EPIPE
inline constexpr int32_t kStatusUnlinked = -104;  // -ECONNRESET
inline constexpr int32_t kStatusShutdown = -108;  // -ESHUTDOWN

using Header = std::array<uint8_t, kHeaderSize>;

// The USB setup packet of a control transfer.
struct SetupPacket {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;

    bool DeviceToHost() const { return (requestType & 0x80) != 0; }
    uint8_t Type() const { return (requestType >> 5) & 3; }   // 0 standard, 1 class, 2 vendor
    uint8_t Recipient() const { return requestType & 0x1F; }  // 0 device, 1 interface, 2 endpoint

    static SetupPacket FromBytes(const uint8_t* raw);
    std::array<uint8_t, 8> Bytes() const;
};

// CMD_SUBMIT or CMD_UNLINK.
struct Command {
    uint32_t command = 0;
    uint32_t seqnum = 0;
    uint32_t devid = 0;
    uint32_t direction = 0;
    uint32_t ep = 0;
    uint32_t transferFlags = 0;  // submit
    int32_t bufferLength = 0;    // submit
    int32_t startFrame = 0;
    int32_t numberOfPackets = 0;
    int32_t interval = 0;
    std::array<uint8_t, 8> setup{};
    uint32_t unlinkSeqnum = 0;  // unlink: the submit to cancel

    // Bytes that follow the header on the wire: OUT data of a submit.
    size_t DataLength() const {
        return command == kCmdSubmit && direction == kDirOut && bufferLength > 0 ? static_cast<size_t>(bufferLength)
                                                                                 : 0;
    }
};

// RET_SUBMIT or RET_UNLINK.
struct Return {
    uint32_t command = 0;
    uint32_t seqnum = 0;
    int32_t status = 0;
    int32_t actualLength = 0;  // submit
    int32_t startFrame = 0;
    int32_t numberOfPackets = 0;
    int32_t errorCount = 0;
};

// False for anything that is not a command (the caller ends the connection).
bool ParseCommand(const uint8_t* header, Command* out);
Header EncodeCommand(const Command& c);
// False for anything that is not a return.
bool ParseReturn(const uint8_t* header, Return* out);
Header EncodeReturn(const Return& r);

// The whole RET_SUBMIT: header, then the IN data (none for OUT).
std::vector<uint8_t> RetSubmit(const Command& submit, int32_t status, const std::vector<uint8_t>& inData,
                               int32_t outLength = 0);
std::vector<uint8_t> RetUnlink(const Command& unlink, int32_t status);

}  // namespace kbusb
