// Cursor readings: pointer readout, T1/T2 placement and the edit rule, Esc, the drag rule.
#include <gtest/gtest.h>

#include <memory>

#include "CursorMeasure.h"

namespace {

// 10 ksps, 0.1 s: N = 1000, n = 995. Travel 100 + 2i counts of a 50 mm sensor, current
// 1023 counts (9.995 A).
std::shared_ptr<const SampleSet> samples(int iOperateMode = 0)
{
    // iCaptureRate 1 and iM3TestTime 1 give the 10 ksps, 0.1 s recording, and iTestResLength 500
    // is the 50 mm sensor in tenths of a millimetre.
    TDataTableType s;
    s.iTestMode = 3;
    s.iCaptureRate = 1;
    s.iM3TestTime = 1;
    // Here iOperateMode only flips the sign of speed: mode 1 reads -0.49 where mode 0 reads 0.49.
    s.iOperateMode = static_cast<std::uint8_t>(iOperateMode);
    s.iResSetUp = 0;
    s.iTestResLength = 500;
    // Travel climbs 2 counts per sample, so the speed is the same at every point and any pair of
    // cursors gives the same average.
    std::vector<std::uint16_t> travel(1000), current(1000, 1023);
    for (int i = 0; i < 1000; ++i)
        travel[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(100 + 2 * i);
    // The tail margin of 5 leaves the 995 drawn samples that loaded() passes to setData.
    return std::make_shared<SampleSet>(SampleSet::fromSamples(s, 5, current, travel, {}));
}

CursorMeasure loaded(int iOperateMode = 0)
{
    CursorMeasure m;
    m.setData(samples(iOperateMode), 995);
    return m;
}

TEST(PointerReadout, ReadsRawSamplesAtThePointer)
{
    const auto s = samples();
    // Position 50.4 reads sample 50, shown as 5.0 ms at 10 samples per ms.
    const PointerReadout r = readPointer(*s, 995, 50.4);
    EXPECT_EQ(r.T, "5.0");
    EXPECT_EQ(r.S, "2.4");    // 100 counts = 244 hundredths of mm
    EXPECT_EQ(r.V, "0.49");   // 200 counts in 10 ms = 489 hundredths of mm
    EXPECT_EQ(r.I, "10.0");   // 9995 mA at one decimal
    EXPECT_EQ(readPointer(*samples(1), 995, 50).V, "-0.49");  // open: negative
}

TEST(PointerReadout, BeyondTheLastDrawnSampleReadsSampleN)
{
    const auto s = samples();
    // Position 5000 clamps to sample 995, so the time reads 99.5 rather than 500.0, and travel and
    // speed match the reading at 995.
    const PointerReadout far = readPointer(*s, 995, 5000);
    const PointerReadout atN = readPointer(*s, 995, 995);
    EXPECT_EQ(far.T, "99.5");
    EXPECT_EQ(far.S, atN.S);
    EXPECT_EQ(far.V, atN.V);
}

TEST(PointerReadout, HalfSamplesRoundToEven)
{
    const auto s = samples();
    // 12.5 goes to sample 12 (1.2 ms) and 13.5 to sample 14 (1.4 ms), so halves round to the even
    // neighbour.
    EXPECT_EQ(readPointer(*s, 995, 12.5).T, "1.2");
    EXPECT_EQ(readPointer(*s, 995, 13.5).T, "1.4");
}

TEST(CursorMeasure, FirstPlacementMovesTheLineToTheShownTimeSecondKeepsThePointer)
{
    CursorMeasure m = loaded();
    m.place(123.4);
    EXPECT_EQ(m.fields().EdtT1, "12.3");
    ASSERT_TRUE(m.line(1).has_value());
    EXPECT_NEAR(*m.line(1), 123.0, 1e-9);  // the edit rule redrew it from the text
    EXPECT_TRUE(m.placedByKey());
    // S2 reads travel at sample 457, where 100 + 914 counts give 22.3 mm. S2 − S1 is 16.3 mm over
    // 33.4 ms, which gives 0.488 mm/ms.
    m.place(456.7);
    EXPECT_EQ(m.fields().EdtT2, "45.7");
    EXPECT_NEAR(*m.line(2), 456.7, 1e-9);  // placed by key: the edit rule leaves it
    EXPECT_EQ(m.fields().Edtxt, "33.4");
    EXPECT_EQ(m.fields().EdtS1, "6.0");   // 246 counts
    EXPECT_EQ(m.fields().EdtS2, "22.3");  // 914 counts
    EXPECT_EQ(m.fields().EdtxS, "16.3");
    EXPECT_EQ(m.fields().EdtAveV, "0.488");
}

TEST(CursorMeasure, ThirdPlacementChangesNothingUntilEsc)
{
    CursorMeasure m = loaded();
    m.place(100);
    m.place(200);
    const CursorFields before = m.fields();
    // Once both cursors are placed, a third place() is ignored and leaves nothing pending.
    m.place(300);
    EXPECT_EQ(m.fields().EdtT1, before.EdtT1);
    EXPECT_EQ(m.fields().EdtT2, before.EdtT2);
    EXPECT_NEAR(*m.line(2), 200, 1e-9);
    EXPECT_EQ(m.pendingCount(), 0u);
    // escape() removes both lines but keeps their texts. The next place() starts again at T1,
    // after which nextCursor() is index 1.
    m.escape();
    EXPECT_FALSE(m.line(1).has_value());
    EXPECT_FALSE(m.line(2).has_value());
    EXPECT_EQ(m.fields().EdtT1, before.EdtT1);  // texts stay
    m.place(300);
    EXPECT_EQ(m.fields().EdtT1, "30.0");
    EXPECT_EQ(m.nextCursor(), 1);
}

TEST(CursorMeasure, TypingMovesTheLineAndEqualTimesKeepTheAverage)
{
    CursorMeasure m = loaded();
    m.place(100);
    m.place(300);
    const std::string average = m.fields().EdtAveV;
    ASSERT_FALSE(average.empty());
    // " 10 " is trimmed and read as 10 ms, sample 100, which puts T2 on T1. With no time between
    // them, the average keeps its earlier text.
    m.editEntered();
    m.editChanged(2, " 10 ");
    EXPECT_NEAR(*m.line(2), 100, 1e-9);
    EXPECT_EQ(m.fields().Edtxt, "0.0");
    EXPECT_EQ(m.fields().EdtAveV, average);  // T1 = T2
}

TEST(CursorMeasure, TimeBeyondTheRecordingMeasuresAtTheLastDrawnSample)
{
    CursorMeasure m = loaded();
    // The line follows the text to sample 50000, past the recording, while S1 is read at the last
    // drawn sample.
    m.editChanged(1, "5000");
    EXPECT_EQ(m.fields().EdtS1, travelFromStart(*samples(), 995));
    EXPECT_NEAR(*m.line(1), 50000, 1e-9);
}

TEST(CursorMeasure, UnreadableTimeClearsItsTravelAndTheDifferences)
{
    CursorMeasure m = loaded();
    m.place(100);
    m.place(300);
    m.editChanged(2, "abc");
    EXPECT_EQ(m.fields().EdtS2, "");
    EXPECT_EQ(m.fields().Edtxt, "");
    EXPECT_EQ(m.fields().EdtxS, "");
    EXPECT_NEAR(*m.line(2), 300, 1e-9);  // the line stays where it was
}

TEST(CursorMeasure, DragReleaseEmptiesTheCursorFieldsAndLines)
{
    CursorMeasure m = loaded();
    m.place(100);
    m.place(300);
    // Moving with the button held between press and release makes a drag. The release blanks every
    // cursor field and line, and the pointer time keeps the 42.0 from the last move.
    m.pointerMoved(400, false);
    m.leftPressed();
    m.pointerMoved(420, true);
    m.buttonReleased();
    const CursorFields& f = m.fields();
    for (const std::string* s : {&f.EdtT1, &f.EdtS1, &f.EdtT2, &f.EdtS2, &f.Edtxt, &f.EdtxS, &f.EdtAveV})
        EXPECT_EQ(*s, "");
    EXPECT_EQ(f.EdtT, "42.0");
    EXPECT_FALSE(m.pressed());
    EXPECT_FALSE(m.dragged());
    // A zoom leaves no line drawn without its reading, and the next placement is cursor 1.
    EXPECT_FALSE(m.line(1).has_value());
    EXPECT_FALSE(m.line(2).has_value());
    EXPECT_EQ(m.nextCursor(), 0);
    m.place(200);
    EXPECT_EQ(m.fields().EdtT1, "20.0");
    ASSERT_TRUE(m.line(1).has_value());
    EXPECT_NEAR(*m.line(1), 200, 1e-9);
    // A press and release without movement is no drag.
    m.escape();
    m.place(100);
    // A press and release with no pointerMoved between them is not a drag, so T1 survives.
    m.leftPressed();
    m.buttonReleased();
    EXPECT_EQ(m.fields().EdtT1, "10.0");
}

TEST(CursorMeasure, WithoutDataNothingHappens)
{
    CursorMeasure m;
    m.pointerMoved(100, false);
    m.place(100);
    m.leftPressed();
    m.escape();
    EXPECT_EQ(m.fields().EdtT, "");
    EXPECT_EQ(m.fields().EdtT1, "");
    EXPECT_FALSE(m.line(1).has_value());
    EXPECT_FALSE(m.pressed());
    m.editChanged(1, "12");  // typing only changes the text
    EXPECT_EQ(m.fields().EdtT1, "12");
    EXPECT_FALSE(m.line(1).has_value());
}

TEST(CursorMeasure, ClearAllEmptiesEverything)
{
    CursorMeasure m = loaded();
    m.place(100);
    m.pointerMoved(10, false);
    // Unlike escape(), clearAll() also drops the data and the pointer readout.
    m.clearAll();
    EXPECT_EQ(m.fields().EdtT, "");
    EXPECT_EQ(m.fields().EdtT1, "");
    EXPECT_FALSE(m.line(1).has_value());
    EXPECT_FALSE(m.placedByKey());
    EXPECT_FALSE(m.haveData());
}

struct ParseCase {
    const char* text;
    bool valid;
    double value;
};

class TypedNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TypedNumber, ReadsPlainDecimals)
{
    const ParseCase c = GetParam();
    const auto v = parseTypedNumber(c.text);
    ASSERT_EQ(v.has_value(), c.valid) << c.text;
    if (c.valid) {
        EXPECT_DOUBLE_EQ(*v, c.value);
    }
}

// Surrounding blanks and a comma as the decimal point are accepted. Blank text, exponents, hex,
// several points and "inf" are rejected.
INSTANTIATE_TEST_SUITE_P(Texts, TypedNumber,
                         ::testing::Values(ParseCase{" 12.5 ", true, 12.5}, ParseCase{"1,5", true, 1.5},
                                           ParseCase{"-3", true, -3}, ParseCase{"", false, 0},
                                           ParseCase{"   ", false, 0}, ParseCase{"abc", false, 0},
                                           ParseCase{"1e3", false, 0}, ParseCase{"0x10", false, 0},
                                           ParseCase{"1.2.3", false, 0}, ParseCase{"inf", false, 0}));

}  // namespace
