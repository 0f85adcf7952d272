/*
 * Maps each command code to its RS232 send shape and to a short name for logs. CommandReader and
 * parseUsbCommand use serialShape to tell how many bytes a command spans. Any code listed in
 * neither switch is Unknown or "?".
 */
#include "CommandCodes.h"

namespace protocol {

// Bare is the code alone, Short adds AA 55, and Framed carries a length byte and data. Unknown
// makes the reader skip the byte.
SerialShape serialShape(std::uint8_t code)
{
    switch (code) {
    case cmdHandshake:
    case cmdGoodbye:
    case cmdEndTest:
        return SerialShape::Bare;
    case cmdReadClock:
    case cmdReadTitle:
    case cmdCalibrate:
    case cmdChannelState:
    case cmdSensorState:
    case cmdSaveSD:
    case cmdRecordCount:
        return SerialShape::Short;
    case cmdSetClock:
    case cmdWriteTitle:
    case cmdParams:
    case cmdPower:
    case cmdTest:
    case cmdGetData:
    case cmdDeleteRecord:
    case cmdCommMode:
    case cmdInfoA0:
    case cmdInfoA1:
    case cmdPrint:
        return SerialShape::Framed;
    default:
        return SerialShape::Unknown;
    }
}

// Each code that serialShape knows has a name here, so a log line names every command the reader
// accepts.
const char* commandName(std::uint8_t code)
{
    switch (code) {
    case cmdHandshake: return "handshake";
    case cmdGoodbye: return "goodbye";
    case cmdEndTest: return "end-test";
    case cmdSetClock: return "set-clock";
    case cmdReadClock: return "read-clock";
    case cmdWriteTitle: return "write-title";
    case cmdReadTitle: return "read-title";
    case cmdCalibrate: return "calibrate";
    case cmdParams: return "params";
    case cmdChannelState: return "channel-state";
    case cmdSensorState: return "sensor-state";
    case cmdPower: return "power";
    case cmdTest: return "test";
    case cmdSaveSD: return "save-sd";
    case cmdGetData: return "get-data";
    case cmdRecordCount: return "record-count";
    case cmdDeleteRecord: return "delete-record";
    case cmdCommMode: return "comm-mode";
    case cmdInfoA0: return "info-a0";
    case cmdInfoA1: return "info-a1";
    case cmdPrint: return "print";
    default: return "?";
    }
}

}  // namespace protocol
