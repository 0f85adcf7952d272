#pragma once
// Sizes of an upload: sample blocks, USB packets and the RS232 stream. Plain C++; no Qt.

#include <cstddef>
#include <cstdint>

#include "CommandCodes.h"

namespace protocol {

// f: 10 at 100 ksps (iCaptureRate 0), 1 at 10 ksps (iCaptureRate 1).
int rateFactor(int iCaptureRate);
// blk = iM3TestTime x 2000 x f + 8: 6 head bytes, the sample bytes, 2 tail bytes.
std::size_t sampleBlockBytes(int iM3TestTime, int iCaptureRate);
// Sample bytes of one block: blk - 8.
std::size_t sampleBytes(int iM3TestTime, int iCaptureRate);
// USB packets of one block: (blk - 9) div 200000 + 1 (sample bytes / 200000, rounded up;
// 1 for an empty block).
std::size_t usbPacketCount(std::size_t blk);
// Bytes in the last packet: (blk - 8) - (packets - 1) x 200000; the others carry 200000.
std::size_t usbLastPacketBytes(std::size_t blk);
// Bytes of packet k (0-based), or 0 past the last one.
std::size_t usbPacketBytes(std::size_t blk, std::size_t packet);
// Sample blocks uploaded for a test mode: 2 (current, contacts) for mode 2, 3 for modes 3
// and 4, none otherwise.
int uploadBlockCount(int iTestMode);
// Whether the signal (1 current, 2 travel, 3 contacts) is uploaded in this mode.
bool modeUploadsSignal(int iTestMode, int signal);
// Expected RS232 stream: 193 + blocks x blk.
std::size_t serialUploadBytes(int iTestMode, std::size_t blk);

}  // namespace protocol
