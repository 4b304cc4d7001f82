/*
 * Checks the hex helpers: HexNumber writes lowercase digits padded with zeros to a minimum width
 * and never truncates; HexBytes writes two digits per byte, with a space as the default separator;
 * ReadHex parses at most eight leading digits and returns how many it took.
 */
#include "platform/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::HexBytes;
using platform::HexNumber;
using platform::ReadHex;

TEST(Hex, NumbersAndBytes) {
    EXPECT_EQ(HexNumber(0), "0");
    EXPECT_EQ(HexNumber(0x1A2C), "1a2c");
    EXPECT_EQ(HexNumber(0x7, 2), "07");
    EXPECT_EQ(HexNumber(0x12345, 4), "12345");  // never cut
    EXPECT_EQ(HexNumber(0xFFFFFFFFu, 4), "ffffffff");

    const std::vector<uint8_t> bytes = {0x07, 0xFF, 0x0A, 0x00};
    EXPECT_EQ(HexBytes(bytes), "07 ff 0a 00");
    EXPECT_EQ(HexBytes(bytes, ""), "07ff0a00");
    EXPECT_EQ(HexBytes(bytes.data(), 1), "07");
    EXPECT_EQ(HexBytes({}), "");
}

TEST(Hex, ReadsLeadingDigits) {
    struct Case {
        std::string text;
        size_t count;
        uint32_t value;
    } const cases[] = {
        {"", 0, 0},
        {"1a2c", 4, 0x1A2C},
        {"7FfF", 4, 0x7FFF},
        {"12g4", 2, 0x12},
        {"g1", 0, 0},
        {"0x10", 1, 0},  // no prefix
        {"-1", 0, 0},    // no sign
        {" 1", 0, 0},    // no blanks
        {"ffffffff", 8, 0xFFFFFFFFu},
        {"123456789", 8, 0x12345678},  // at most 8 digits, so nothing wraps
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that ReadHex stores 0 even when it reads no digit, as every
        // zero-count case expects.
        uint32_t value = 99;
        EXPECT_EQ(ReadHex(c.text, &value), c.count) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
