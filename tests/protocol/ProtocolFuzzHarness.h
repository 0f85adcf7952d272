#pragma once
// One input through every decoder of the codec; shared by the fuzzer and a replay test.
// Returns false when a decoder breaks one of its own promises (the fuzzer then aborts).

#include <cstddef>
#include <cstdint>

bool runProtocolInput(const std::uint8_t* data, std::size_t size);
