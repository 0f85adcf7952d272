/*
 * Holds the single measurement model and the helpers around it. theModel creates the model on its
 * first call. packTitle and unpackTitle lay out the test header as eight 129-byte text slots
 * followed by nine little-endian 16-bit words, 1050 bytes in all. The remaining functions derive
 * capture sizes, rates and channel flags from the settings.
 */
#include "GlobVar.h"

#include <cstring>
#include <ctime>

MeasurementModel& theModel()
{
    static MeasurementModel model;
    return model;
}

// The order here is the block order that packTitle and unpackTitle use.
std::array<String128*, 8> TTestTitle::texts()
{
    return {&strSetXHGG, &strSetZZDW, &strSetCCBH, &strSetSYDD, &strSetSYDW, &strSetSYRY, &strSetSYYQ, &strSetBZ};
}

std::array<const String128*, 8> TTestTitle::texts() const
{
    return {&strSetXHGG, &strSetZZDW, &strSetCCBH, &strSetSYDD, &strSetSYDW, &strSetSYRY, &strSetSYYQ, &strSetBZ};
}

// tm counts years from 1900 and months from 0; both are shifted here.
void setTestDateTime(TTestTitle& title, const struct tm& when)
{
    title.iTestY = static_cast<std::uint16_t>(when.tm_year + 1900);
    title.iTestM = static_cast<std::uint16_t>(when.tm_mon + 1);
    title.iTestD = static_cast<std::uint16_t>(when.tm_mday);
    title.iTestH = static_cast<std::uint16_t>(when.tm_hour);
    title.iTestN = static_cast<std::uint16_t>(when.tm_min);
    title.iTestS = static_cast<std::uint16_t>(when.tm_sec);
}

namespace {
// One String128 raw slot: the length byte plus 128 bytes.
constexpr std::size_t kTextSlot = 129;
constexpr std::size_t kWordsAt = 8 * kTextSlot;  // 1032

// Word order in the block: setting date, then test date and time; iTestS ends at byte 1049, the
// last of 1050.
std::array<std::uint16_t*, 9> titleWords(TTestTitle& t)
{
    return {&t.iSetY, &t.iSetM, &t.iSetD, &t.iTestY, &t.iTestM, &t.iTestD, &t.iTestH, &t.iTestN, &t.iTestS};
}
}  // namespace

// Copies whole raw slots, with the length byte and any bytes past the length, so a read and
// rewrite stays byte-identical. The copy exists because titleWords needs non-const pointers. Words
// go low byte first: 0x1234 becomes 0x34, 0x12.
std::array<std::uint8_t, kTitleBlockSize> packTitle(const TTestTitle& title)
{
    std::array<std::uint8_t, kTitleBlockSize> block{};
    auto texts = title.texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        std::memcpy(block.data() + i * kTextSlot, texts[i]->raw.data(), kTextSlot);
    TTestTitle copy = title;
    auto words = titleWords(copy);
    for (std::size_t i = 0; i < words.size(); ++i) {
        block[kWordsAt + 2 * i] = static_cast<std::uint8_t>(*words[i] & 0xFF);
        block[kWordsAt + 2 * i + 1] = static_cast<std::uint8_t>(*words[i] >> 8);
    }
    return block;
}

// block must hold at least kTitleBlockSize bytes. The length bytes are not checked here;
// ShortString::length clamps them to 128.
TTestTitle unpackTitle(const std::uint8_t* block)
{
    TTestTitle title;
    auto texts = title.texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        std::memcpy(texts[i]->raw.data(), block + i * kTextSlot, kTextSlot);
    auto words = titleWords(title);
    for (std::size_t i = 0; i < words.size(); ++i)
        *words[i] = static_cast<std::uint16_t>(block[kWordsAt + 2 * i] | (block[kWordsAt + 2 * i + 1] << 8));
    return title;
}

// Only iCaptureRate 1 gives 1; every other value gives 10.
int samplesPerTenthMs(const TDataTableType& s) { return s.iCaptureRate == 1 ? 1 : 10; }

int computeTailMargin(int iM3TestTime) { return iM3TestTime < 6 ? 5 : 14; }

// Example: iM3TestTime 5 at iCaptureRate 0 gives 5 * 20000 = 100000 bytes; any nonzero rate uses
// 2000 per unit.
std::size_t captureByteCount(const TDataTableType& s)
{
    return static_cast<std::size_t>(s.iM3TestTime) * (s.iCaptureRate == 0 ? 20000u : 2000u);
}

bool channelEnabled(const TDataTableType& s, int channel)
{
    // The range is checked before indexing; channels outside 1..12 read as disabled.
    return channel >= 1 && channel <= kChannelCount && s.iTimeDisplay[channel - 1] == 1;
}

void rebuildChannelFlags(TDataTableType& s)
{
    s.iTimeDisplay.fill(0);
    // 1 turns on channels 1, 5 and 9, 2 turns on the first two of each group of four, and 3 turns
    // on all 12; any other value leaves every channel off.
    switch (s.iDuanKouShu) {
    case 1:
        for (int k : {1, 5, 9}) s.iTimeDisplay[k - 1] = 1;
        break;
    case 2:
        for (int k : {1, 2, 5, 6, 9, 10}) s.iTimeDisplay[k - 1] = 1;
        break;
    case 3:
        s.iTimeDisplay.fill(1);
        break;
    default:
        break;
    }
}

bool modeHasCurrentAndContacts(int iTestMode) { return iTestMode >= 2 && iTestMode <= 4; }
bool modeHasTravel(int iTestMode) { return iTestMode == 3 || iTestMode == 4; }

std::string includeTrailingPathDelimiter(std::string path)
{
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

std::string leftStr(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

// An n of at least the length returns the whole string.
std::string rightStr(const std::string& s, std::size_t n)
{
    return n >= s.size() ? s : s.substr(s.size() - n);
}
