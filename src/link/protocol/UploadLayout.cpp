/*
 * Computes upload sizes from recording length, capture rate and test mode. sampleBlockBytes adds
 * head and tail to sampleBytes. The USB functions split a block's sample bytes into fixed-size
 * packets, and serialUploadBytes adds the header to the mode's blocks.
 */
#include "UploadLayout.h"

namespace protocol {

int rateFactor(int iCaptureRate) { return iCaptureRate == 1 ? 1 : 10; }

std::size_t sampleBlockBytes(int iM3TestTime, int iCaptureRate)
{
    return sampleBytes(iM3TestTime, iCaptureRate) + kSampleBlockHead + kSampleBlockTail;
}

std::size_t sampleBytes(int iM3TestTime, int iCaptureRate)
{
    // A negative length counts as 0, which leaves a block of head and tail only. For example,
    // length 3 at rate code 0 gives 3 x 2000 x 10 = 60000 sample bytes.
    const int t = iM3TestTime < 0 ? 0 : iM3TestTime;
    return static_cast<std::size_t>(t) * 2000u * static_cast<std::size_t>(rateFactor(iCaptureRate));
}

std::size_t usbPacketCount(std::size_t blk)
{
    if (blk <= 9)
        return 1;
    // A blk of 400008 (400000 samples) gives 2 packets; 400009 gives 3.
    return (blk - 9) / kUsbPacketBytes + 1;
}

std::size_t usbLastPacketBytes(std::size_t blk)
{
    // Blocks of 8 bytes or fewer have no samples, so the single packet is empty.
    const std::size_t samples = blk > 8 ? blk - 8 : 0;
    return samples - (usbPacketCount(blk) - 1) * kUsbPacketBytes;
}

std::size_t usbPacketBytes(std::size_t blk, std::size_t packet)
{
    const std::size_t n = usbPacketCount(blk);
    if (packet + 1 < n)
        return kUsbPacketBytes;
    return packet + 1 == n ? usbLastPacketBytes(blk) : 0;
}

int uploadBlockCount(int iTestMode)
{
    if (iTestMode == 2)
        return 2;
    // Every other mode uploads no blocks, so its serial upload is the header alone.
    return iTestMode == 3 || iTestMode == 4 ? 3 : 0;
}

bool modeUploadsSignal(int iTestMode, int signal)
{
    if (signal == kSignalTravel)
        return iTestMode == 3 || iTestMode == 4;
    return (signal == kSignalCurrent || signal == kSignalContacts) && uploadBlockCount(iTestMode) > 0;
}

std::size_t serialUploadBytes(int iTestMode, std::size_t blk)
{
    return kHeaderRecordBytes + static_cast<std::size_t>(uploadBlockCount(iTestMode)) * blk;
}

}  // namespace protocol
