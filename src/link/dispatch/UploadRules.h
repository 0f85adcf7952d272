#pragma once
// Timing rules of the serial upload that the command sites and the tests share.

#include <cstddef>

// How long to await an information block of `bytes` bytes at `baud`: at least 1000 ms and
// at least twice its transfer time (10 bits a byte), so slow line rates still make it.
int infoBlockWaitMs(std::size_t bytes, int baud);

// A serial upload fails when no byte has arrived for this long.
inline constexpr int kUploadStallMs = 10000;
