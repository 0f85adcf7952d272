/*
 * Checks the contact analysis on synthetic captures built with CaptureFixture. Each test marks
 * closed spans per channel on a Capture, turns it into a SampleSet through makeModel and reads
 * what AnalyseContacts, AnalyseSync or AnalyseCurrentLength leave in AnalysisResults. Table-driven
 * suites cover the single close and open operations, the compound operations at both capture rates
 * and the coil-current length. Values are compared in samples, and 0 stands for "not found". The
 * sync tests always call AnalyseContacts before AnalyseSync on the same results.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CaptureFixture.h"
#include "ContactAnalysis.h"

namespace {

// Default settings unless a test passes its own, for example delays or a current trigger.
SampleSet setOf(const Capture& c, TDataTableType settings = {}) { return SampleSet(makeModel(c, settings)); }

TEST(ContactSearches, RangeEndsAtTheTailMargin)
{
    Capture c(2, 0, 1, 1);  // N = 1000, tail margin 5: the searches end at 995
    c.closed(1, 995, 1000).closed(2, 996, 1000);
    const SampleSet s = setOf(c);
    // Channel 1 closes exactly at 995, the last searched sample, and is found. Channel 2 closes at
    // 996, past the range, so its search gives 0.
    EXPECT_EQ(FirstClosed(s, 0, 1), 995);
    EXPECT_EQ(FirstClosed(s, 0, 2), 0);
    EXPECT_EQ(FirstClosed(s, 996, 1), 0);  // start beyond the range
    EXPECT_EQ(FirstOpen(s, 995, 1), 0);
    EXPECT_EQ(FirstOpen(s, 995, 2), 995);
    // Channel 1 is open up to 994, so the sample after its last open one is 995.
    EXPECT_EQ(AfterLastOpen(s, 1, 1), 995);
    EXPECT_EQ(AfterLastOpen(s, 1, 0), 0);  // t = 0: not found
    EXPECT_EQ(AfterLastClosed(s, 2, 7), 0);  // closed only in the tail: never seen
    // Channel 2 stays open through 995, the end of the range, so the answer is 996, one past the
    // searched range.
    EXPECT_EQ(AfterLastOpen(s, 2, 7), 996);
}

// One single-operation row on channel A1. op 0 is a close and 1 an open. The spans are half-open
// [from, to) in 10 ksps samples.
struct OperateCase {
    const char* name;
    int op;
    std::vector<std::pair<int, int>> closedSpans;  // channel A1
    int operate, bounceTime, cycles;
};

class OperateRow : public ::testing::TestWithParam<OperateCase> {};

TEST_P(OperateRow, CloseAndOpenTimesWithBounces)
{
    const OperateCase& k = GetParam();
    Capture c(2, k.op, 1, 1);
    // Spans never set still count as open. A row with no spans therefore describes a contact that
    // never closes.
    for (auto [from, to] : k.closedSpans) c.closed(1, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    AnalysisResults r;
    AnalyseContacts(setOf(c), r);
    EXPECT_EQ(r.OperateTime[0], k.operate);
    EXPECT_EQ(r.BounceTime[0], k.bounceTime);
    EXPECT_EQ(r.BounceCycles[0], k.cycles);
    // For a single operation the per-channel contact instant equals the operate time.
    EXPECT_EQ(r.ContactTime[0], k.operate);
    // Phase A repeats channel A1.
    EXPECT_EQ(r.PhaseOperateTime[0], k.operate);
    EXPECT_EQ(r.PhaseBounceTime[0], k.bounceTime);
    EXPECT_EQ(r.PhaseBounceCycles[0], k.cycles);
}

// How the bounce values follow from the spans. CloseTwoReopenings closes at 300, reopens twice and
// closes for good at 321: bounce 321 − 300 = 21, 2 cycles. OpenOneReclosing opens at 400 and
// recloses on [405, 407): bounce 407 − 400 = 7, 1 cycle. A contact closed from sample 0 or only in
// the tail yields 0 everywhere.
INSTANTIATE_TEST_SUITE_P(
    Table, OperateRow,
    ::testing::Values(
        OperateCase{"CloseTwoReopenings", 0, {{300, 310}, {312, 320}, {321, 1000}}, 300, 21, 2},
        OperateCase{"CloseClean", 0, {{300, 1000}}, 300, 0, 0},
        OperateCase{"CloseNeverCloses", 0, {}, 0, 0, 0},
        OperateCase{"CloseClosedFromStart", 0, {{0, 1000}}, 0, 0, 0},
        OperateCase{"CloseOnlyInTail", 0, {{997, 1000}}, 0, 0, 0},
        OperateCase{"CloseOneSampleBounce", 0, {{300, 301}, {302, 1000}}, 300, 2, 1},
        OperateCase{"OpenOneReclosing", 1, {{0, 400}, {405, 407}}, 400, 7, 1},
        OperateCase{"OpenClean", 1, {{0, 400}}, 400, 0, 0},
        OperateCase{"OpenNeverCloses", 1, {}, 0, 0, 0},
        OperateCase{"OpenNeverOpens", 1, {{0, 1000}}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One compound-operation row. The delays are in ms, and closedSpans and expected are in 10 ksps
// samples. Any result field missing from expected must stay 0.
struct CompoundCase {
    const char* name;
    int op;
    int delay1Ms, delay2Ms;
    std::vector<std::pair<int, int>> closedSpans;  // at 10 ksps
    // Expected, in 10 ksps samples: the fields the operation fills.
    std::map<std::string, int> expected;
};

class CompoundRow : public ::testing::TestWithParam<std::tuple<CompoundCase, int>> {};

TEST_P(CompoundRow, IntervalsAtBothRates)
{
    const auto& [k, rate] = GetParam();
    // At 100 ksps every 10 ksps sample becomes ten samples. For example, CloseTime 200 is expected
    // as 2000 there.
    const int f = rate == 0 ? 10 : 1;  // samples per 0.1 ms
    Capture c(2, k.op, rate, 1);
    for (auto [from, to] : k.closedSpans)
        for (int ch : {1, 5, 9}) c.closed(ch, static_cast<std::size_t>(from * f), static_cast<std::size_t>(to * f));
    TDataTableType set;
    set.iOpenCloseOpenDelay1 = set.iCloseOpenCloseDelay1 = k.delay1Ms;
    set.iOpenCloseOpenDelay2 = set.iCloseOpenCloseDelay2 = k.delay2Ms;
    // Enables A1, B1 and C1 only, the three channels checked below.
    c.iDuanKouShu = 1;
    AnalysisResults r;
    AnalyseContacts(setOf(c, set), r);
    const std::map<std::string, const AnalysisResults::ChannelValues*> fields = {
        {"CloseTime", &r.CloseTime},         {"CloseOpenTime", &r.CloseOpenTime}, {"OpenTime", &r.OpenTime},
        {"DeadTime", &r.DeadTime},           {"OpenCloseTime", &r.OpenCloseTime}, {"ReclosingTime", &r.ReclosingTime},
        {"FirstOpenTime", &r.FirstOpenTime}, {"ReopenTime", &r.ReopenTime}};
    for (const auto& [name, values] : fields) {
        const auto it = k.expected.find(name);
        // Expected values are scaled by the same f as the spans, and unlisted fields must be 0.
        const int want = it == k.expected.end() ? 0 : it->second * f;
        // ChannelValues is indexed from 0, so channel 5 (B1) is slot 4.
        for (int ch : {1, 5, 9}) EXPECT_EQ((*values)[static_cast<std::size_t>(ch - 1)], want) << name << " channel " << ch;
    }
    // Compound rows leave ContactTime and the phase rows alone.
    EXPECT_EQ(r.ContactTime, AnalysisResults::ChannelValues{});
    EXPECT_EQ(r.PhaseOperateTime, (std::array<int, 3>{}));
}

// Delays are in ms, and at 10 ksps 1 ms is 10 samples: D1 = 30 is 300 samples. In OpenClose,
// DeadTime 300 is the reclose at 400 minus the opening at 100, and ReclosingTime 400 counts from
// sample 0. In the fast-close row the contact reopens at 100, before D1 = 200, so the opening
// taken is the one at 400: CloseOpenTime 400 − 50 = 350.
const CompoundCase kCompound[] = {
    {"CloseOpen", 2, 0, 0, {{200, 500}}, {{"CloseTime", 200}, {"CloseOpenTime", 300}}},
    {"OpenClose", 3, 0, 0, {{0, 100}, {400, 1000}},
     {{"OpenTime", 100}, {"DeadTime", 300}, {"OpenCloseTime", 300}, {"ReclosingTime", 400}}},
    // The blip at 150 comes before a + D1 = 400 and is not the re-close.
    {"OpenCloseOpen", 4, 30, 20, {{0, 100}, {150, 160}, {450, 700}},
     {{"FirstOpenTime", 100},
      {"CloseTime", 150},
      {"ReopenTime", 200},
      {"CloseOpenTime", 250},
      {"DeadTime", 350},
      {"OpenCloseTime", 350},
      {"ReclosingTime", 450}}},
    // Close at 250 slower than D1 = 200; the opening at 400 must still be found.
    {"CloseOpenCloseSlowClose", 5, 20, 30, {{250, 400}, {700, 1000}},
     {{"CloseTime", 250}, {"CloseOpenTime", 150}, {"DeadTime", 300}, {"OpenCloseTime", 300}, {"ReclosingTime", 700}}},
    // Close faster than D1: the search starts at D1.
    {"CloseOpenCloseFastClose", 5, 20, 30, {{50, 100}, {120, 400}, {700, 1000}},
     {{"CloseTime", 50}, {"CloseOpenTime", 350}, {"DeadTime", 300}, {"OpenCloseTime", 300}, {"ReclosingTime", 700}}},
};

// Each compound row runs at both rates. The test name gets a suffix for the rate, so a failure
// shows which rate broke.
INSTANTIATE_TEST_SUITE_P(Table, CompoundRow, ::testing::Combine(::testing::ValuesIn(kCompound), ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 0 ? "_100ksps" : "_10ksps");
                         });

TEST(Contacts, DisabledChannelsGetNoRowButPhaseRowsStillCount)
{
    Capture c(2, 0, 1, 1);
    c.iDuanKouShu = 0;  // no channel enabled
    // Channel 2 (A2) closes at 120, but only the first channel of each phase feeds the phase row.
    // That row reads 100, 130 and 140 even with no channel enabled.
    c.closed(1, 100, 1000).closed(2, 120, 1000).closed(5, 130, 1000).closed(9, 140, 1000);
    AnalysisResults r;
    AnalyseContacts(setOf(c), r);
    EXPECT_EQ(r.PhaseOperateTime, (std::array<int, 3>{100, 130, 140}));
    EXPECT_EQ(r.OperateTime, AnalysisResults::ChannelValues{});
    EXPECT_EQ(r.ContactTime[0], 100);
    EXPECT_EQ(r.ContactTime[1], 0);

    c.iDuanKouShu = 1;  // A1, B1, C1
    AnalysisResults r1;
    AnalyseContacts(setOf(c), r1);
    EXPECT_EQ(r1.OperateTime[0], 100);
    // A2 stays 0 although it closed at 120, because only A1, B1 and C1 are enabled. Slot 4 is B1,
    // which is channel 5.
    EXPECT_EQ(r1.OperateTime[1], 0);
    EXPECT_EQ(r1.OperateTime[4], 130);
}

TEST(Sync, OneBreakPerPhaseSpreadsAcrossPhasesOnly)
{
    Capture c(2, 0, 1, 1);
    c.iDuanKouShu = 1;
    c.closed(1, 100, 1000).closed(5, 150, 1000).closed(9, 130, 1000);
    const SampleSet s = setOf(c);
    AnalysisResults r;
    AnalyseContacts(s, r);
    AnalyseSync(s, r);
    // Each phase has one channel, so each in-phase spread is 0. The three-phase spread is the
    // latest minus the earliest phase instant: 150 − 100 = 50.
    EXPECT_EQ(r.SyncSpread, (std::array<int, 4>{0, 0, 0, 50}));
}

TEST(Sync, ClosePhaseConductsWhenItsLastBreakCloses)
{
    Capture c(2, 0, 1, 1);
    c.iDuanKouShu = 3;
    // Channel k closes at 100 + 10k, so the closings run 110, 120, …, 220 over the twelve
    // channels.
    for (int k = 1; k <= 12; ++k) c.closed(k, static_cast<std::size_t>(100 + 10 * k), 1000);
    const SampleSet s = setOf(c);
    AnalysisResults r;
    AnalyseContacts(s, r);
    AnalyseSync(s, r);
    // Phase A 110..140, B 150..180, C 190..220; representatives 140, 180, 220.
    EXPECT_EQ(r.SyncSpread, (std::array<int, 4>{30, 30, 30, 80}));
}

TEST(Sync, OpenPhaseWithAnInstantOfZeroUsesTheLargest)
{
    Capture c(2, 1, 1, 1);
    c.iDuanKouShu = 2;
    // A1 is open from sample 0 (instant 0), A2 opens at 250; B and C open at 300 and 320.
    c.closed(2, 0, 250).closed(5, 0, 300).closed(6, 0, 300).closed(9, 0, 320).closed(10, 0, 330);
    const SampleSet s = setOf(c);
    AnalysisResults r;
    AnalyseContacts(s, r);
    AnalyseSync(s, r);
    EXPECT_EQ(r.ContactTime[0], 0);
    // A1 never closes, so its opening instant is 0. In phase A the representative is therefore the
    // other break, 250, not the 0. Phase C keeps its earlier opening, 320 rather than 330. The
    // three-phase spread is 320 − 250 = 70.
    EXPECT_EQ(r.ContactTime[1], 250);
    // Representatives: A 250 (smallest is 0), B 300, C 320.
    EXPECT_EQ(r.SyncSpread, (std::array<int, 4>{250, 0, 10, 70}));
}

TEST(Sync, PhaseWithoutChannelsTakesPartWithZero)
{
    Capture c(2, 0, 1, 1);
    c.closed(1, 100, 1000).closed(5, 150, 1000);
    TDataTableType set;
    MeasurementModel m = makeModel(c, set);
    // Only channels A1 and B1 are displayed. Phase C has none, counts as instant 0 and stretches
    // the three-phase spread to 150 − 0 = 150.
    m.TestSettings.iTimeDisplay.fill(0);
    m.TestSettings.iTimeDisplay[0] = m.TestSettings.iTimeDisplay[4] = 1;
    const SampleSet s(m);
    AnalysisResults r;
    AnalyseContacts(s, r);
    AnalyseSync(s, r);
    EXPECT_EQ(r.SyncSpread, (std::array<int, 4>{0, 0, 0, 150}));
}

// The expected values are in 10 ksps samples and include a constant part, so a test with no
// current still expects 10.
struct CurrentCase {
    const char* name;
    int from, to;  // current above the threshold on [from, to)
    int expected;
};

class CurrentLength : public ::testing::TestWithParam<CurrentCase> {};

TEST_P(CurrentLength, DurationAboveTheTrigger)
{
    const CurrentCase& k = GetParam();
    Capture c(2, 0, 1, 1);
    // 200 counts are above the 1.0 A trigger set below.
    for (int i = k.from; i < k.to; ++i) c.current[static_cast<std::size_t>(i)] = 200;  // 1954 mA
    TDataTableType set;
    set.iTrigCurrent = 10;  // 1.0 A
    AnalysisResults r;
    AnalyseCurrentLength(setOf(c, set), r);
    EXPECT_EQ(r.CurrentLength, k.expected);
}

// The expected length is the last above-trigger sample minus the first, plus 10. Span [100, 300)
// gives 299 − 100 + 10 = 209, and a single sample gives 10. Samples 0–9 are never searched: [0,
// 10) counts as nothing, and [0, 11) counts only sample 10.
INSTANTIATE_TEST_SUITE_P(Table, CurrentLength,
                         ::testing::Values(CurrentCase{"SingleSample", 500, 501, 10},
                                           CurrentCase{"Span", 100, 300, 209},
                                           CurrentCase{"Never", 0, 0, 10},
                                           CurrentCase{"OnlyFirstTenSamples", 0, 10, 10},
                                           CurrentCase{"FromSampleTen", 0, 11, 10},
                                           CurrentCase{"UpToTheLastSample", 600, 1000, 409}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurrentLength, ThresholdIsStrict)
{
    // 1000 mA exactly is not above a 1.0 A trigger; 103 counts are 1006 mA.
    Capture c(2, 0, 1, 1);
    c.current[50] = 102;  // 997 mA
    c.current[60] = 103;
    TDataTableType set;
    set.iTrigCurrent = 10;
    AnalysisResults r;
    AnalyseCurrentLength(setOf(c, set), r);
    EXPECT_EQ(r.CurrentLength, 10);
    c.current[70] = 103;
    AnalyseCurrentLength(setOf(c, set), r);
    // Samples 60 and 70 are now above the trigger: 70 − 60 + 10 = 20. The 102-count sample at 50
    // still does not count.
    EXPECT_EQ(r.CurrentLength, 20);
}

}  // namespace
