#pragma once
// Drives the reply dispatcher with arbitrary bytes: byte 0 picks the command, byte 1 the
// test mode and channel count, then each batch is a length byte and that many bytes.
// Checks the invariants every rule must keep; returns false when one breaks.

#include <cstddef>
#include <cstdint>

bool runDispatchFuzzInput(const std::uint8_t* data, std::size_t size);
