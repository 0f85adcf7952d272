/*
 * Turns the instrument's two state bytes into per-channel closed flags and counts. The flags are
 * masked by the settings' enabled channels, while rawClosedCount ignores them.
 */
#include "StateBits.h"

#include <bit>

#include "Replies.h"

std::array<bool, kChannelCount> closedChannels(const TDataTableType& s, std::uint8_t s1, std::uint8_t s2)
{
    const std::uint16_t mask = protocol::maskFromStateBytes(s1, s2);
    std::array<bool, kChannelCount> closed{};
    // Channel ch reads bit ch-1 of the mask, and a closed bit counts only when channelEnabled is
    // true.
    for (int ch = 1; ch <= kChannelCount; ++ch) closed[ch - 1] = channelEnabled(s, ch) && ((mask >> (ch - 1)) & 1) != 0;
    return closed;
}

int closedCount(const TDataTableType& s, std::uint8_t s1, std::uint8_t s2)
{
    int count = 0;
    for (bool c : closedChannels(s, s1, s2)) count += c ? 1 : 0;
    return count;
}

int rawClosedCount(std::uint8_t s1, std::uint8_t s2)
{
    // Example: s1 = 0xFF, s2 = 0x0F gives 4 + 4 = 8, because only the low four bits of S1 count.
    return std::popcount(static_cast<unsigned>(s1 & 0x0F)) + std::popcount(static_cast<unsigned>(s2));
}

int channelsForDuanKouShu(int iDuanKouShu)
{
    // Any value other than 1 or 2 falls through to all 12 channels.
    if (iDuanKouShu == 1) return 3;
    if (iDuanKouShu == 2) return 6;
    return 12;
}
