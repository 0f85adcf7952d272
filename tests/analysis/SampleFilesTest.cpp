// The sample test files recorded with the simulated instrument: the contact instants, bounce
// counts and bounce times the analysis finds are the ones the simulator produced.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "AnalysisPipeline.h"
#include "UDataCenter.h"

namespace {

// Expected result for one channel from the truth file: the channel number, the sample of its
// contact instant, its bounce count and its bounce time in ms.
struct TruthChannel {
    int channel;  // 1..12
    int sample, bounces;
    double bounceMs;
};

struct TruthOperation {
    std::string kind;
    std::vector<TruthChannel> channels;
};

// Pattern matching, not a JSON parser. Each "kind" match opens an operation, and the channel
// entries found before the next "kind" belong to it. Phase A, B or C plus a digit gives channel 4
// * phase + digit, so B1 is 5. A file that cannot be read yields no operations, and that fails the
// test at the empty check.
std::vector<TruthOperation> readTruth(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<TruthOperation> ops;
    const std::regex kind(R"re("kind": "([a-z]+)")re");
    const std::regex channel(
        R"re(\{"channel": "([ABC])(\d)", "sample": (\d+), "timeMs": [\d.]+, "bounces": (\d+), "bounceMs": ([\d.]+)\})re");
    std::vector<std::size_t> starts;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), kind); it != std::sregex_iterator(); ++it) {
        ops.push_back({(*it)[1], {}});
        starts.push_back(static_cast<std::size_t>(it->position()));
    }
    // The text length is added as a last start, so the final operation's slice runs to the end of
    // the text.
    starts.push_back(all.size());
    for (std::size_t o = 0; o < ops.size(); ++o) {
        const std::string part = all.substr(starts[o], starts[o + 1] - starts[o]);
        for (auto it = std::sregex_iterator(part.begin(), part.end(), channel); it != std::sregex_iterator(); ++it) {
            const int phase = (*it)[1].str()[0] - 'A';
            ops[o].channels.push_back({4 * phase + std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]),
                                       std::stod((*it)[5])});
        }
    }
    return ops;
}

class SampleFile : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleFile, InstantsAndBouncesMatchTheRecording)
{
    const std::string base = std::string(SAMPLES_DIR) + "/" + GetParam();
    MeasurementModel m;
    ASSERT_EQ(ReadTestFile(m, base + ".vud"), ReadResult::Ok);
    m.TailMargin = TailMargin(m.TestSettings.iM3TestTime);
    AnalysisState st;
    ASSERT_TRUE(RunFullAnalysis(m, st, ChartView::Travel));
    const std::vector<TruthOperation> truth = readTruth(base + ".truth.json");
    ASSERT_FALSE(truth.empty());
    const AnalysisResults& r = st.results;
    // This converts the recorded bounce milliseconds to view samples. For example, 1 sample per
    // 0.1 ms gives 10 per ms, so 2.5 ms is 25 samples.
    const int samplesPerMs = 10 * ViewSamplesPerTenthMs(m);

    // Modes 0 and 1 check the first operation only. Mode 2 needs the close and then the open
    // operation and pairs their channels by position, so both must list their channels in the same
    // order.
    switch (m.TestSettings.iOperateMode) {
    case 0:
    case 1:
        for (const TruthChannel& c : truth[0].channels) {
            const std::size_t k = static_cast<std::size_t>(c.channel - 1);
            EXPECT_EQ(r.OperateTime[k], c.sample) << "channel " << c.channel;
            EXPECT_EQ(r.BounceCycles[k], c.bounces) << "channel " << c.channel;
            EXPECT_EQ(r.BounceTime[k], std::lround(c.bounceMs * samplesPerMs)) << "channel " << c.channel;
        }
        break;
    case 2:
        ASSERT_EQ(truth.size(), 2u);
        for (std::size_t i = 0; i < truth[0].channels.size(); ++i) {
            const std::size_t k = static_cast<std::size_t>(truth[0].channels[i].channel - 1);
            EXPECT_EQ(r.CloseTime[k], truth[0].channels[i].sample);
            EXPECT_EQ(r.CloseOpenTime[k], truth[1].channels[i].sample - truth[0].channels[i].sample);
        }
        break;
    default:
        FAIL() << "no check for operation " << int(m.TestSettings.iOperateMode);
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, SampleFile,
                         ::testing::Values("close-12ch", "open-12ch", "three-phase", "close-open", "time-10k-usb"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
