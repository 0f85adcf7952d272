// The fuzz harness over seeded random and mutated inputs, so every build exercises it.

#include <gtest/gtest.h>

#include <random>

#include "Frame.h"
#include "HeaderRecord.h"
#include "ParamBlock.h"
#include "ProtocolFuzzHarness.h"

// Runs 4000 inputs through the harness. Odd iterations are random bytes. Even iterations cycle
// through four valid encodings, overwrite up to four bytes and then truncate to a random length.
// The fixed seed makes a failure at a given input index reproducible.
TEST(ProtocolFuzzReplay, RandomAndMutatedInputsKeepEveryPromise)
{
    std::mt19937 rng(20240318);
    std::vector<std::vector<std::uint8_t>> seeds;
    const auto header = protocol::encodeHeaderRecord(TDataTableType{}, false);
    seeds.emplace_back(header.begin(), header.end());
    const auto params = protocol::encodeParamBlock(TDataTableType{});
    seeds.emplace_back(params.begin(), params.end());
    seeds.push_back(protocol::powerFrame(true, 110));
    seeds.push_back(protocol::usbBlock(protocol::getDataUsbFrame(1, 2, 3)));
    for (int i = 0; i < 4000; ++i) {
        std::vector<std::uint8_t> in;
        if (i % 2) {
            in.resize(rng() % 300);
            for (auto& b : in)
                b = static_cast<std::uint8_t>(rng() % 4 ? 0xA0 + rng() % 0x60 : rng());  // mostly command-like bytes
        } else {
            in = seeds[static_cast<std::size_t>(i / 2) % seeds.size()];
            for (int m = 0; m < 4 && !in.empty(); ++m)
                in[rng() % in.size()] = static_cast<std::uint8_t>(rng());
            // Keeps anywhere from 0 bytes to the whole mutated seed, so empty and truncated
            // variants of every encoding also reach the decoders.
            in.resize(rng() % (in.size() + 1));
        }
        ASSERT_TRUE(runProtocolInput(in.data(), in.size())) << "input " << i;
    }
}
