// Random and mutated batches through the dispatcher, so CI exercises what the libFuzzer
// target explores at length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DispatchFuzzHarness.h"

namespace {

// Lays out an input in the harness format: code index, mode bits, then each batch prefixed by its
// length byte. The cast truncates a batch longer than 255.
std::vector<std::uint8_t> seedInput(std::uint8_t codeIndex, std::uint8_t modeBits, std::vector<std::vector<std::uint8_t>> batches)
{
    std::vector<std::uint8_t> in{codeIndex, modeBits};
    for (auto& b : batches) {
        in.push_back(static_cast<std::uint8_t>(b.size()));
        in.insert(in.end(), b.begin(), b.end());
    }
    return in;
}

TEST(DispatchFuzz, RandomBytesKeepTheInvariants)
{
    // The fixed seed makes a failing round repeat. Lengths start at 0, which also exercises the
    // harness's early return for inputs under 2 bytes.
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 600);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> in(static_cast<std::size_t>(len(rng)));
        for (auto& b : in) b = static_cast<std::uint8_t>(byte(rng));
        ASSERT_TRUE(runDispatchFuzzInput(in.data(), in.size())) << "round " << round;
    }
}

TEST(DispatchFuzz, MutatedRealRepliesKeepTheInvariants)
{
    // The first byte indexes kCodes: 13 is F7, 4 is F1, 17 is FA, 18 is E0, 7 is F5, and 1 is A1.
    // The last seed splits an F7 frame over four batches.
    const std::vector<std::vector<std::uint8_t>> seeds = {
        seedInput(13, 0, {{0xF7, 0x02, 0x0F}, {0xFF, 0xAA, 0x55}}),
        seedInput(4, 0, {{0xF1, 0x06, 0x09, 0x0C, 0x1F, 0x17, 0x3B, 0x3A, 0xAA, 0x55, 0x00}}),
        seedInput(17, 0, {{0xFA, 0x01, 0x28, 0xAA, 0x55}, {0x00, 0xFA, 0x03, 0x0F, 0xFF, 0x28, 0xAA, 0x55}}),
        seedInput(18, 1, {{0xE0, 0x00, 0x21}}),
        seedInput(7, 2, {{0xF5, 0xA5, 0x5A}}),
        seedInput(1, 3, {{0xF7}, {0x02}, {0x00, 0x00, 0xAA}, {0x55}}),
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& seed : seeds) {
        // Each seed must pass unmutated before its mutants are tried.
        ASSERT_TRUE(runDispatchFuzzInput(seed.data(), seed.size()));
        for (int round = 0; round < 5000; ++round) {
            auto in = seed;
            // Rounds cycle through 1 to 4 edits, each an overwrite, erase or insert at a random
            // position.
            const int edits = 1 + round % 4;
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = static_cast<std::size_t>(byte(rng)) % in.size();
                switch (byte(rng) % 3) {
                case 0: in[at] = static_cast<std::uint8_t>(byte(rng)); break;
                case 1: in.erase(in.begin() + static_cast<std::ptrdiff_t>(at)); break;
                default: in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(byte(rng))); break;
                }
                // An erase can empty the input; a single zero byte keeps the next modulo by
                // in.size() away from zero.
                if (in.empty()) in.push_back(0);
            }
            ASSERT_TRUE(runDispatchFuzzInput(in.data(), in.size()));
        }
    }
}

}  // namespace
