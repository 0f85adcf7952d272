/*
 * Holds each progress tip and failure message as a Chinese and English pair, chosen by the model's
 * gbChinese flag when shown. Also defines LinkResult, the outcome every instrument command
 * returns. A command passes one of these constants to LinkResult::failure, and its caller shows
 * the text picked for the current language. The pairs are constexpr and point at string literals,
 * so results can be copied freely without owning any text.
 */
#pragma once
// Progress tips and failure messages of the instrument commands, Chinese and English.

#include "GlobVar.h"

// Two pointers to static strings. A default-constructed LinkText has both null, which is the
// message of a success.
struct LinkText {
    const char* zh = nullptr;
    const char* en = nullptr;
    // Emptiness is judged by zh alone.
    bool empty() const { return zh == nullptr; }
    // The chosen pointer goes to QString::fromUtf8 in prepare, so both halves are read as UTF-8.
    const char* pick(const MeasurementModel& m) const { return m.gbChinese ? zh : en; }
};

namespace linktext {
inline constexpr LinkText kHandshakeTip{"正在发送握手命令，请稍候...", "Sending handshake command..."};
inline constexpr LinkText kHandshakeFailed{"发送握手命令失败！", "Failed to Communication!"};
inline constexpr LinkText kEndTestTip{"正在结束测试，请稍候...", "Ending test,please wait..."};
inline constexpr LinkText kEndTestFailed{"发送结束测试命令失败！", "Failed to send end command!"};
inline constexpr LinkText kSetClockTip{"正在设置系统时间，请稍候...", "Seting sytsem time,please wait..."};
inline constexpr LinkText kSetClockFailed{"设置系统时间失败！", "Failed to set system time!"};
inline constexpr LinkText kReadClockTip{"正在读取系统时间，请稍候...", "Reading system time,please wait..."};
inline constexpr LinkText kReadClockFailed{"读取系统时间失败！", "Failed to read system time!"};
inline constexpr LinkText kWriteTitleTip{"正在设置表头内容，请稍候...", "Writing title..."};
inline constexpr LinkText kWriteTitleFailed{"设置表头内容失败！", "Failed to write title!"};
inline constexpr LinkText kReadTitleTip{"正在读取表头内容，请稍候...", "Reading title..."};
inline constexpr LinkText kReadTitleFailed{"读取表头内容失败！", "Failed to read title!"};
inline constexpr LinkText kCalibrateCaption{"电压校准--正在校准，请稍候...", "voltage verify--Calibrating..."};
inline constexpr LinkText kCalibrateFailed{"校验电压失败！", "Failed to voltage verify!"};
inline constexpr LinkText kParamsTip{"正在发送参数，请稍候...", "Sending params..."};
inline constexpr LinkText kParamsFailed{"发送参数失败！", "Failed to send params!"};
inline constexpr LinkText kChannelStateTip{"正在读取当前断口状态，请稍候...", "Geting channels status..."};
inline constexpr LinkText kChannelStateFailed{"读取当前断口状态失败！", "Failed to get channels status!"};
inline constexpr LinkText kSensorStateTip{"正在读取传感器状态，请稍候...", "Geting sensor status..."};
inline constexpr LinkText kSensorStateFailed{"读取传感器状态失败！", "Failed to get sensor status!"};
inline constexpr LinkText kPowerOnTip{"正在开启电源，请稍候...", "Opening power..."};
// The two power-on failure texts differ only in their Chinese half. power uses this one;
// powerNoWait uses the LowVoltage one.
inline constexpr LinkText kPowerOnFailed{"正在开启电源失败！", "Failed to open power!"};
inline constexpr LinkText kPowerOnFailedLowVoltage{"开启电源失败！", "Failed to open power!"};
inline constexpr LinkText kPowerOffTip{"正在关闭电源，请稍候...", "Closing power..."};
inline constexpr LinkText kPowerOffFailed{"正在关闭电源失败！", "Failed to close power!"};
inline constexpr LinkText kTestTip{"正在测试，请稍候...", "Testing,please wait..."};
inline constexpr LinkText kTestFailed{"发送测试命令失败！", "Failed to send test command!"};
inline constexpr LinkText kStartStepFailed{"开始测试失败！", "Failed to start test!"};
inline constexpr LinkText kSaveSDTip{"正在发送存储SD卡命令，请稍候...", "Sending save SD card command,plese wait..."};
inline constexpr LinkText kSaveSDFailed{"发送存储SD卡命令失败！", "Failed to send command!"};
inline constexpr LinkText kRecordCountTip{"正在读取历史数据总和，请稍候...", "Reading the sum of the historical data, please wait ..."};
inline constexpr LinkText kRecordCountFailed{"读取历史数据总和失败！", "Failed to read the sum of the historical data!"};
inline constexpr LinkText kPrintTip{"正在执行打印命令，请稍候...", "Sending printing command,plese wait..."};
inline constexpr LinkText kPrintFailed{"发送打印命令失败！", "Failed to send command!"};
inline constexpr LinkText kUploadTip{"正在读取数据，请稍候...", "Reading the data, please wait ..."};
inline constexpr LinkText kUploadUsbFailed{"获取参数失败！", "Get parameters failed!"};
inline constexpr LinkText kUploadSerialFailed{"发送获取数据命令失败！", "Send to obtain data command failed!"};
inline constexpr LinkText kOpenPortFailed{"打开串口失败！\r\r请查看串口设置是否正确！", "Failed to open serial port!"};
inline constexpr LinkText kRefreshBusy{"正在刷新断点,请重试！", "Refreshing Switch Status,Please try again！"};
inline constexpr LinkText kOnlineUsb{"联机状态：USB！", "OnLine:USB!"};
inline constexpr LinkText kOnlineSerial{"联机状态：RS232！", "Online:RS232!"};
inline constexpr LinkText kNotOnline{"联机状态：未连接！", "Not online!"};
inline constexpr LinkText kNoRefreshOffline{"不能刷新（未联机）", "No Refresh(Not online)"};
inline constexpr LinkText kUsbLibraryMissing{"未找到USB通讯库libKM4710.so，USB通讯不可用！",
                                             "USB library libKM4710.so not found, USB communication is not available!"};
}  // namespace linktext

// The outcome of one instrument command: ok, or the message its site shows.
struct LinkResult {
    // ok defaults to true, so a value-initialised LinkResult is a success with an empty message.
    bool ok = true;
    LinkText message;

    static LinkResult success() { return {}; }
    // Takes the text by value; LinkText is only two pointers.
    static LinkResult failure(LinkText m) { return {false, m}; }
    // Being explicit, a result can be tested in conditions such as UploadTest's !result but is not
    // silently turned into a number or bool in assignments.
    explicit operator bool() const { return ok; }
};
