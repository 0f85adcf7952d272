#pragma once
// Contact states from the instrument's two state bytes S1, S2 (replies of 0xF7 and the
// 0xFA step reports), evaluated for the channels the settings enable.

#include <array>
#include <cstdint>

#include "GlobVar.h"

// Closed flags of channels A1..C4; a channel whose iTimeDisplay is 0 reads open.
std::array<bool, kChannelCount> closedChannels(const TDataTableType& s, std::uint8_t s1, std::uint8_t s2);
// Number of enabled channels whose contact is closed.
int closedCount(const TDataTableType& s, std::uint8_t s1, std::uint8_t s2);
// Set bits in S1 bits 0..3 plus S2 bits 0..7, whatever the channel flags.
int rawClosedCount(std::uint8_t s1, std::uint8_t s2);
// Closed contacts that end a close-type low-voltage step: 3, 6 or 12 by iDuanKouShu.
int channelsForDuanKouShu(int iDuanKouShu);
