#pragma once
// The 70-byte test-parameter frame (command 0xF5) built from the test settings, and its
// decoding on the instrument's side. Plain C++; no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "CommandCodes.h"
#include "GlobVar.h"

namespace protocol {

// Writes the 70 bytes at destination (which must hold at least 70) and returns 70. BE16
// fields keep the low 16 bits of their value, byte fields the low 8 bits.
int ParamBlock(std::uint8_t* destination, const TDataTableType& settings);
std::array<std::uint8_t, kParamBlockBytes> encodeParamBlock(const TDataTableType& settings);

// Instrument side: fills the fields the frame carries into settings (other fields are left
// as they were). False, and settings untouched, unless the bytes are a complete frame:
// F5 42, 66 data bytes, AA 55.
bool decodeParamBlock(std::span<const std::uint8_t> frame, TDataTableType& settings);

}  // namespace protocol
