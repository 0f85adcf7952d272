#pragma once
// Every instrument command on both transports: the frame, how its reply is judged, the
// fields taken from it and the failure message its site shows. The transport is chosen by
// the model's gbCommMode (true = USB). Interface thread only.
//
// Commands that wait with a progress dialog take it as `dlg` (null: no dialog; the waits
// are the same). They set the dialog's tip to their own; the caller opens and closes the
// dialog and shows the message of a failed result. Over USB a reply block [code A5 5A]
// fails its command as a failed transfer does.

#include <cstdint>
#include <optional>

#include "LinkTexts.h"
#include "Replies.h"

class DeviceLink;
class LinkProgress;

namespace instrument {

// Wait of the commands after which the instrument works for a while (start test, save to
// SD card, print over USB): iM3TestTime x 100 + 2000 ms.
int instrumentWorkMs(const TDataTableType& s);

// 0xE0. Success stores the handshake values; failure stores the failed-handshake values.
LinkResult handshake(DeviceLink& link, LinkProgress* dlg);
// 0xE1 when the window closes; over RS232 a failed send is repeated once.
LinkResult goodbye(DeviceLink& link);
// 0xE2 (RS232 only). wait = false when the console closes: sent without waiting.
LinkResult endTest(DeviceLink& link, LinkProgress* dlg, bool wait);
// 0xF0 with the given date and time (the PC's clock at the moment of sending).
LinkResult setClock(DeviceLink& link, LinkProgress* dlg, const protocol::ClockFields& now);
// 0xF1. `fields` is set only from a well-formed reply; a malformed one is no failure, a
// date outside the clock's ranges (month 1..12, day 1..31, hour 0..23, minute and second
// 0..59) is.
LinkResult readClock(DeviceLink& link, LinkProgress* dlg, std::optional<protocol::ClockFields>& fields);
// 0xF2 with the title record built from the model's test header.
LinkResult writeTitle(DeviceLink& link, LinkProgress* dlg);
// 0xF3; the reply's content is not used.
LinkResult readTitle(DeviceLink& link, LinkProgress* dlg);
// 0xF4, RS232 only: arms the exchange and sends without waiting; the reports arrive in the
// exchange's ReplyBuffer. Over USB the serial port is closed, so this fails.
LinkResult startCalibration(DeviceLink& link);
// 0xF5 with the 70-byte parameter block of the model's settings.
LinkResult sendParams(DeviceLink& link, LinkProgress* dlg);
// 0xF7. quick = the periodic refresh (500 ms, no dialog). A malformed reply reads 0, 0.
LinkResult readChannelState(DeviceLink& link, LinkProgress* dlg, protocol::StateBytes& state, bool quick = false);
// 0xF8. A malformed reply reads 0.
LinkResult readSensorState(DeviceLink& link, LinkProgress* dlg, std::uint8_t& picture);
// 0xF9 awaited (RS232 W, USB T).
LinkResult power(DeviceLink& link, LinkProgress* dlg, bool on, int volts);
// 0xF9 without waiting: RS232 arms the exchange for the supply reports and sends; USB
// sends with the result ignored.
LinkResult powerNoWait(DeviceLink& link, bool on, int volts);
// 0xFA of a timing test (V = 0): RS232 W, USB with the instrument's working time. A
// refusal [FA A5 5A] fails.
LinkResult startTimingTest(DeviceLink& link, LinkProgress* dlg);
// 0xFA of one low-voltage step: arms the exchange and sends without waiting (RS232).
LinkResult startLowVoltageStep(DeviceLink& link, int volts);
// 0xFB.
LinkResult saveSD(DeviceLink& link, LinkProgress* dlg);
// 0xFD. A malformed reply reads 0 records.
LinkResult recordCount(DeviceLink& link, LinkProgress* dlg, int& count);
// 0xFE without waiting; record 0 deletes all. Over USB the result is ignored.
void deleteRecord(DeviceLink& link, int record);
// 0xFF: over RS232 [FF 01 33 AA 55] switches the instrument to USB; over USB
// [FF 01 44 AA 55] switches it to RS232. Sent on the transport given, result ignored.
void switchInstrumentTransport(DeviceLink& link, bool toUsb);
// 0xA3.
LinkResult print(DeviceLink& link, LinkProgress* dlg);

}  // namespace instrument
