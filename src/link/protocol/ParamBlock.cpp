/*
 * Serializes the test settings into the F5 frame and parses it back. One field list in
 * forEachField drives both directions, so the order on the wire is defined in a single place. The
 * frame is the code, a length byte, the fields in list order and two end bytes. Each field is a
 * byte, a big-endian word, or an int narrowed to one byte.
 */
#include "ParamBlock.h"

#include <algorithm>

namespace protocol {

namespace {

// The frame in table order: each field with its width (1 byte or BE16).
struct Field {
    // Width 1 uses narrow, width 2 uses wide as two bytes, and -1 uses wide but stores one byte.
    int width;
    std::int32_t TDataTableType::* wide = nullptr;
    std::uint8_t TDataTableType::* narrow = nullptr;
};

// The callback sees 16 one-byte entries and 25 two-byte entries, 66 bytes in all. That total is
// why the length byte is kParamBlockBytes - 4.
template <typename F>
void forEachField(F&& f)
{
    using S = TDataTableType;
    auto b = [&](std::uint8_t S::* m) { f(Field{1, nullptr, m}); };
    auto w = [&](std::int32_t S::* m) { f(Field{2, m, nullptr}); };
    b(&S::iTestMode);
    b(&S::iM3TestTime);
    b(&S::iCaptureRate);
    b(&S::iDuanKouShu);
    b(&S::iResSetUp);
    w(&S::iTestResLength);
    w(&S::iTestResDistance);
    w(&S::iTestResAdd);
    w(&S::iOutSddyS);
    b(&S::iSpeedPage);
    for (auto m : {&S::iTT11, &S::iTT12, &S::iTT2, &S::iSS11, &S::iSS12, &S::iSS2, &S::iPP11, &S::iPP12,
                   &S::iPP21, &S::iPP22})
        w(m);
    b(&S::iSourceMode);
    w(&S::iSetVoltage);
    b(&S::iOperateMode);
    for (auto m : {&S::iOpenTime, &S::iCloseTime, &S::iOpenCloseDelay, &S::iCloseOpenDelay,
                   &S::iOpenCloseOpenDelay1, &S::iOpenCloseOpenDelay2, &S::iCloseOpenCloseDelay1,
                   &S::iCloseOpenCloseDelay2, &S::iM1StartVoltage, &S::iM1StopVoltage})
        w(m);
    b(&S::iM1VoltageOffset);
    b(&S::iM1TimeOffset);
    b(&S::iLowVolTrig);
    b(&S::iTrigModeVoltage);
    b(&S::iTrigModeCurrent);
    b(&S::iTrigModeSensor);
    b(&S::iTrigModeCloseOpen);
    // iTrigCurrent is an int in the model but one byte in the frame.
    f(Field{-1, &S::iTrigCurrent, nullptr});
}

}  // namespace

int ParamBlock(std::uint8_t* destination, const TDataTableType& s)
{
    std::uint8_t* p = destination;
    *p++ = cmdParams;
    *p++ = static_cast<std::uint8_t>(kParamBlockBytes - 4);
    forEachField([&](const Field& f) {
        if (f.width == 1) {
            *p++ = s.*f.narrow;
        } else if (f.width == 2) {
            const auto v = static_cast<std::uint32_t>(s.*f.wide);
            *p++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
            *p++ = static_cast<std::uint8_t>(v & 0xFF);
        } else {
            *p++ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(s.*f.wide) & 0xFF);
        }
    });
    *p++ = kEnd1;
    *p++ = kEnd2;
    // For this field list the result is always 2 + 66 + 2 = 70.
    return static_cast<int>(p - destination);
}

std::array<std::uint8_t, kParamBlockBytes> encodeParamBlock(const TDataTableType& settings)
{
    std::array<std::uint8_t, kParamBlockBytes> out{};
    // The count is not needed, because the array size already fixes it.
    ParamBlock(out.data(), settings);
    return out;
}

bool decodeParamBlock(std::span<const std::uint8_t> frame, TDataTableType& settings)
{
    // Code, length byte and end markers at 68/69 are all checked before any field is written. A
    // rejected frame therefore leaves settings unchanged.
    if (frame.size() < kParamBlockBytes || frame[0] != cmdParams || frame[1] != kParamBlockBytes - 4
        || frame[68] != kEnd1 || frame[69] != kEnd2)
        return false;
    const std::uint8_t* p = frame.data() + 2;
    forEachField([&](const Field& f) {
        if (f.width == 1) {
            settings.*f.narrow = *p++;
        } else if (f.width == 2) {
            // Words come back as 0..65535, so a negative setting does not survive a round trip.
            settings.*f.wide = (p[0] << 8) | p[1];
            p += 2;
        } else {
            // The narrowed iTrigCurrent comes back as 0..255.
            settings.*f.wide = *p++;
        }
    });
    return true;
}

}  // namespace protocol
