#pragma once
// Hex text for logs, control commands, device paths and data files: the one
// formatter and the one reader every layer uses. Lower-case digits throughout.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `value` in hex, padded with zeros to at least `minDigits` digits: (0x1a, 4) -> "001a".
std::string HexNumber(uint32_t value, int minDigits = 1);

// Each byte as two digits, with `separator` between them: "07 ff ff".
std::string HexBytes(const uint8_t* data, size_t size, std::string_view separator = " ");
inline std::string HexBytes(const std::vector<uint8_t>& bytes, std::string_view separator = " ") {
    return HexBytes(bytes.data(), bytes.size(), separator);
}

// Reads the hex digits at the start of `text` (either case, at most 8, no prefix
// or sign) into *value and returns how many it read; 0 leaves *value at 0.
// Callers that want the whole text check the count against its size.
size_t ReadHex(std::string_view text, uint32_t* value);

}  // namespace platform
