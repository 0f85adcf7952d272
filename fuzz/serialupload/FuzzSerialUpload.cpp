// libFuzzer target: the serial upload's three stages (0xA1 header block, 0xA0 information
// block, 0xFC sample stream) fed batch by batch, as the port thread delivers them. Byte 0
// picks the test mode and the stage lengths; then each batch is a length byte and that
// many bytes. Nothing is kept that was not received, the header decodes once complete, and
// the stream never outgrows what was fed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "HeaderRecord.h"
#include "Replies.h"
#include "ReplyDispatcher.h"
#include "UploadLayout.h"

using namespace protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    MeasurementModel m;
    m.TestSettings.iTestMode = static_cast<std::uint8_t>(2 + data[0] % 3);
    m.TestSettings.iDuanKouShu = 3;
    CommandExchange ex;
    const std::uint8_t stages[3] = {0xA1, 0xA0, 0xFC};
    int stage = 0;
    ex.begin(stages[0]);
    std::size_t fed[3] = {0, 0, 0};
    std::size_t pos = 1;
    while (pos < size) {
        const std::size_t n = std::min<std::size_t>(data[pos] & 0x7F, size - pos - 1);
        // The top bit of the length moves on to the next stage, as the command site does once a
        // block is complete.
        if ((data[pos] & 0x80) && stage < 2) ex.begin(stages[++stage]);
        ++pos;
        ReplyDispatcher(ex, data + pos, n, m);
        fed[stage] += n;
        pos += n;
    }
    if (ex.InfoBlockA1.size() > fed[0] || ex.InfoBlockA0.size() > fed[1] || ex.DataStream.size() > fed[2]) std::abort();
    TDataTableType s = m.TestSettings;
    if (DecodeHeader(ex.InfoBlockA1, false, s)) {
        const std::size_t blk = sampleBlockBytes(s.iM3TestTime, s.iCaptureRate);
        (void)serialUploadBytes(s.iTestMode, blk);
    }
    (void)isValidInfoA0(ex.InfoBlockA0);
    return 0;
}
