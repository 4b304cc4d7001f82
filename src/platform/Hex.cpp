/*
 * Formats numbers and byte runs as lower-case hex from one digit table, and reads up to eight
 * leading hex digits of either case back into a 32-bit value.
 */
#include "platform/Hex.h"

namespace platform {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HexNumber(uint32_t value, int minDigits) {
    // A uint32_t has eight nibbles, so eight slots suffice; digits are collected lowest first and
    // emitted in reverse after any zero padding, and the do-while makes zero give "0".
    char text[8];
    int n = 0;
    do {
        text[n++] = kDigits[value & 15];
        value >>= 4;
    } while (value != 0);
    std::string out;
    if (minDigits > n) out.assign(static_cast<size_t>(minDigits - n), '0');
    while (n > 0) out += text[--n];
    return out;
}

std::string HexBytes(const uint8_t* data, size_t size, std::string_view separator) {
    std::string out;
    out.reserve(size * (2 + separator.size()));
    for (size_t i = 0; i < size; ++i) {
        if (i) out += separator;
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

size_t ReadHex(std::string_view text, uint32_t* value) {
    uint32_t v = 0;
    size_t n = 0;
    // Stopping at eight digits keeps v within 32 bits; the first non-digit ends the read.
    for (; n < text.size() && n < 8; ++n) {
        const int digit = DigitValue(text[n]);
        if (digit < 0) break;
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    *value = v;
    return n;
}

}  // namespace platform
