/*
 * Converts USB/IP headers to and from the structs. Every 32-bit header field is big-endian at a
 * fixed offset, while the setup packet is copied byte for byte and its own fields are read
 * little-endian. Submits and unlinks share the first five words (command, seqnum, devid,
 * direction, ep) and differ from offset 0x14 on. RetSubmit and RetUnlink build whole reply PDUs
 * from the command they answer, taking its seqnum.
 */
#include "vm/usbdev/UsbIpProtocol.h"

#include <cstring>

namespace kbusb {
namespace {

// Most significant byte first: 00 00 00 03 gives 3, the RET_SUBMIT code.
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

SetupPacket SetupPacket::FromBytes(const uint8_t* raw) {
    SetupPacket s;
    s.requestType = raw[0];
    s.request = raw[1];
    // Low byte first: a GET_DESCRIPTOR for report type 0x22, index 0, has raw[2]=0x00 and
    // raw[3]=0x22, giving value 0x2200.
    s.value = static_cast<uint16_t>(raw[2] | raw[3] << 8);
    s.index = static_cast<uint16_t>(raw[4] | raw[5] << 8);
    s.length = static_cast<uint16_t>(raw[6] | raw[7] << 8);
    return s;
}

std::array<uint8_t, 8> SetupPacket::Bytes() const {
    return {requestType,
            request,
            static_cast<uint8_t>(value),
            static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(index),
            static_cast<uint8_t>(index >> 8),
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8)};
}

bool ParseCommand(const uint8_t* h, Command* out) {
    Command c;
    c.command = Get32(h);
    // Other codes, returns included, are rejected before anything else is read, so the caller can
    // end the connection.
    if (c.command != kCmdSubmit && c.command != kCmdUnlink) return false;
    c.seqnum = Get32(h + 0x04);
    c.devid = Get32(h + 0x08);
    c.direction = Get32(h + 0x0C);
    c.ep = Get32(h + 0x10);
    if (c.command == kCmdSubmit) {
        c.transferFlags = Get32(h + 0x14);
        // The casts keep negative values: 0xFFFFFFFF on the wire becomes numberOfPackets -1.
        c.bufferLength = static_cast<int32_t>(Get32(h + 0x18));
        c.startFrame = static_cast<int32_t>(Get32(h + 0x1C));
        c.numberOfPackets = static_cast<int32_t>(Get32(h + 0x20));
        c.interval = static_cast<int32_t>(Get32(h + 0x24));
        for (size_t i = 0; i < 8; ++i) c.setup[i] = h[0x28 + i];
    } else {
        // An unlink carries only the target seqnum after the shared words; the submit fields keep
        // their zero defaults.
        c.unlinkSeqnum = Get32(h + 0x14);
    }
    *out = c;
    return true;
}

Header EncodeCommand(const Command& c) {
    // Zero-filled so every byte a command does not use, such as all of an unlink past 0x18, goes
    // out as 0.
    Header h{};
    Put32(h.data(), c.command);
    Put32(h.data() + 0x04, c.seqnum);
    Put32(h.data() + 0x08, c.devid);
    Put32(h.data() + 0x0C, c.direction);
    Put32(h.data() + 0x10, c.ep);
    if (c.command == kCmdSubmit) {
        Put32(h.data() + 0x14, c.transferFlags);
        Put32(h.data() + 0x18, static_cast<uint32_t>(c.bufferLength));
        Put32(h.data() + 0x1C, static_cast<uint32_t>(c.startFrame));
        Put32(h.data() + 0x20, static_cast<uint32_t>(c.numberOfPackets));
        Put32(h.data() + 0x24, static_cast<uint32_t>(c.interval));
        for (size_t i = 0; i < 8; ++i) h[0x28 + i] = c.setup[i];
    } else {
        Put32(h.data() + 0x14, c.unlinkSeqnum);
    }
    return h;
}

bool ParseReturn(const uint8_t* h, Return* out) {
    Return r;
    r.command = Get32(h);
    if (r.command != kRetSubmit && r.command != kRetUnlink) return false;
    r.seqnum = Get32(h + 0x04);
    // Status sits at 0x14 in both kinds of return.
    r.status = static_cast<int32_t>(Get32(h + 0x14));
    if (r.command == kRetSubmit) {
        r.actualLength = static_cast<int32_t>(Get32(h + 0x18));
        r.startFrame = static_cast<int32_t>(Get32(h + 0x1C));
        r.numberOfPackets = static_cast<int32_t>(Get32(h + 0x20));
        r.errorCount = static_cast<int32_t>(Get32(h + 0x24));
    }
    *out = r;
    return true;
}

Header EncodeReturn(const Return& r) {
    // devid, direction and ep stay 0: vhci matches returns by seqnum alone.
    Header h{};
    Put32(h.data(), r.command);
    Put32(h.data() + 0x04, r.seqnum);
    Put32(h.data() + 0x14, static_cast<uint32_t>(r.status));
    if (r.command == kRetSubmit) {
        Put32(h.data() + 0x18, static_cast<uint32_t>(r.actualLength));
        Put32(h.data() + 0x1C, static_cast<uint32_t>(r.startFrame));
        Put32(h.data() + 0x20, static_cast<uint32_t>(r.numberOfPackets));
        Put32(h.data() + 0x24, static_cast<uint32_t>(r.errorCount));
    }
    return h;
}

std::vector<uint8_t> RetSubmit(const Command& submit, int32_t status, const std::vector<uint8_t>& inData,
                               int32_t outLength) {
    Return r;
    r.command = kRetSubmit;
    r.seqnum = submit.seqnum;
    r.status = status;
    // Non-isochronous pipes: vhci reads these two only for ISO, echo them.
    r.startFrame = submit.startFrame;
    r.numberOfPackets = submit.numberOfPackets;
    const bool in = submit.direction == kDirIn;
    size_t n = 0;
    if (in && status == 0) {
        // vhci tears the connection down when more comes back than it asked for.
        n = inData.size();
        // For example, 18 bytes of device descriptor against a 9-byte request send back 9; a
        // negative bufferLength clips nothing.
        if (submit.bufferLength >= 0 && n > static_cast<size_t>(submit.bufferLength))
            n = static_cast<size_t>(submit.bufferLength);
        r.actualLength = static_cast<int32_t>(n);
    } else if (!in && status == 0) {
        // A successful OUT reports the length the caller passes; any failure leaves actualLength 0
        // and sends no data.
        r.actualLength = outLength;
    }
    const Header h = EncodeReturn(r);
    // The IN data, if any, follows the header directly in one buffer, so Send writes the return as
    // a single PDU.
    std::vector<uint8_t> pdu(kHeaderSize + n);
    std::memcpy(pdu.data(), h.data(), kHeaderSize);
    if (n) std::memcpy(pdu.data() + kHeaderSize, inData.data(), n);
    return pdu;
}

std::vector<uint8_t> RetUnlink(const Command& unlink, int32_t status) {
    Return r;
    r.command = kRetUnlink;
    // The reply carries the unlink command's own seqnum, not the seqnum of the submit it
    // cancelled.
    r.seqnum = unlink.seqnum;
    r.status = status;
    const Header h = EncodeReturn(r);
    return std::vector<uint8_t>(h.begin(), h.end());
}

}  // namespace kbusb
