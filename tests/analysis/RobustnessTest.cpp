// Settings and buffers as a damaged file or an odd upload could leave them: the analysis
// reads within bounds and finishes.
#include <gtest/gtest.h>

#include <random>

#include "AnalysisPipeline.h"

namespace {

ByteBuffer randomBuffer(std::mt19937& rng, std::size_t maxBytes)
{
    const std::size_t kinds = rng() % 4;
    std::size_t size = 0;
    if (kinds == 1) size = rng() % 10;                  // absent or shorter than head + tail
    else if (kinds == 2) size = rng() % (maxBytes + 1);  // any length, odd ones too
    else if (kinds == 3) size = maxBytes;
    ByteBuffer b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(Robustness, RandomSettingsAndBuffers)
{
    std::mt19937 rng(2026);
    for (int round = 0; round < 300; ++round) {
        MeasurementModel m;
        TDataTableType& s = m.TestSettings;
        s.iTestMode = static_cast<std::uint8_t>(rng() % 6);
        s.iOperateMode = static_cast<std::uint8_t>(rng() % 8);
        s.iCaptureRate = static_cast<std::uint8_t>(rng() % 3);
        s.iTimeInterval = static_cast<std::uint8_t>(rng() % 4);
        s.iM3TestTime = static_cast<std::uint8_t>(rng() % 4);
        s.iDuanKouShu = static_cast<std::uint8_t>(rng() % 5);
        // rebuildChannelFlags runs after the mode fields above are drawn, so anything it derives
        // from them matches this round's values.
        rebuildChannelFlags(s);
        s.iResSetUp = static_cast<std::uint8_t>(rng() % 4);
        // iTestResLength, iOutSddyS, iTT11 and iTT2 can come out negative, so sign handling is
        // exercised as well as large values.
        s.iTestResLength = static_cast<std::int32_t>(rng() % 20000) - 10;
        s.iTestResDistance = static_cast<std::int32_t>(rng() % 20000);
        s.iTestResAdd = static_cast<std::int32_t>(rng() % 20000);
        s.iOutSddyS = static_cast<std::int32_t>(rng() % 400) - 20;
        s.iTT11 = static_cast<std::int32_t>(rng() % 100000) - 50000;
        s.iTT12 = static_cast<std::int32_t>(rng() % 100000);
        s.iTT2 = static_cast<std::int32_t>(rng() % 100000) - 50000;
        s.iSS11 = static_cast<std::int32_t>(rng() % 2000);
        s.iSS12 = static_cast<std::int32_t>(rng() % 2000);
        s.iSS2 = static_cast<std::int32_t>(rng() % 2000);
        s.iPP11 = static_cast<std::int32_t>(rng() % 1200);
        s.iPP12 = static_cast<std::int32_t>(rng() % 1200);
        s.iPP21 = static_cast<std::int32_t>(rng() % 1200);
        s.iPP22 = static_cast<std::int32_t>(rng() % 1200);
        // Each delay pair gets the same value, so both orders of a compound operation see one
        // delay.
        s.iOpenCloseOpenDelay1 = s.iCloseOpenCloseDelay1 = static_cast<std::int32_t>(rng() % 70000);
        s.iOpenCloseOpenDelay2 = s.iCloseOpenCloseDelay2 = static_cast<std::int32_t>(rng() % 70000);
        s.iTrigCurrent = static_cast<std::int32_t>(rng() % 300);
        // All four display flags are on, so each display path runs every round.
        s.iSwitchTimeDisplay = s.iAllDistanceDisplay = s.iSpeedDisplay = s.iMaxSpeedDisplay = 1;
        m.Raw.iCaptureInterval = static_cast<std::uint8_t>(rng() % 3);
        m.Raw.gbLittleEndianSamples = rng() % 2;
        // TailMargin is derived from this round's iM3TestTime, as the sample-file test also does
        // before analysing.
        m.TailMargin = TailMargin(s.iM3TestTime);
        // The largest buffer drawn is the full capture plus 8 bytes, so buffers can be short,
        // exact, odd-sized or empty.
        const std::size_t full = captureByteCount(s) + 8;
        m.Raw.CaptureCurrent = randomBuffer(rng, full);
        m.Raw.CaptureTravel = randomBuffer(rng, full);
        m.Raw.CaptureContacts = randomBuffer(rng, full);
        // The views start as copies of the captures. The result of ResampleViews is not checked,
        // because a coarse capture with a finer time interval returns false and leaves the views
        // as they are.
        m.Raw.ViewCurrent = m.Raw.CaptureCurrent;
        m.Raw.ViewTravel = m.Raw.CaptureTravel;
        m.Raw.ViewContacts = m.Raw.CaptureContacts;
        ResampleViews(m, rng() % 2);

        AnalysisState st;
        // Whatever the input, the analysis must return true, show 13 table rows, and never filter
        // more current samples than the view holds.
        ASSERT_TRUE(RunFullAnalysis(m, st, rng() % 2 ? ChartView::Travel : ChartView::Velocity)) << "round " << round;
        EXPECT_EQ(st.tables.visible().rowCount, 13);
        EXPECT_LE(m.Raw.FilteredCurrent.size(), m.Raw.ViewCurrent.size());
        // AverageVelocity is called for every channel on a fresh snapshot and its value is
        // dropped: it only has to return.
        for (int k = 1; k <= 12; ++k) AverageVelocity(*TakeSnapshot(m), st.results, k);
    }
}

}  // namespace
