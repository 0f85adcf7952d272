/*
 * Checks how settings pass between a MeasurementModel and an INI file through LoadSettings and
 * SaveSettings: defaults when the file or a key is missing, truncation to byte and 16-bit fields,
 * booleans and unreadable integers, key order, CR LF line ends and GBK title text. It also covers
 * the [Screen] keys that are gated by the save flag, NewTestReset, quoting and line-break
 * flattening in IniFile, the five-entry recent-file list and the scrambled password store.
 * loaded() starts each read from a default model, so any field the file leaves out keeps its
 * default.
 */
#include <gtest/gtest.h>

#include "IniFile.h"
#include "TestDir.h"
#include "TextCodec.h"
#include "UDataCenter.h"

namespace {
// Starts from a default-constructed model, so any field the file leaves out keeps its default.
MeasurementModel loaded(const std::string& ini)
{
    MeasurementModel m;
    LoadSettings(m, ini);
    return m;
}
}  // namespace

TEST(Settings, MissingFileGivesDefaults)
{
    TestDir dir;
    // The file does not exist, so every value below is the built-in default.
    const MeasurementModel m = loaded(dir.file("Vud.ini"));
    EXPECT_TRUE(m.gbCommMode);
    EXPECT_EQ(m.Comm, "COM1");
    EXPECT_EQ(m.CommRate, 57600);
    EXPECT_EQ(m.giLRAdjust, 15);
    EXPECT_EQ(m.red, 192);
    EXPECT_EQ(m.TestTitle.iSetY, 11);  // not 2011
    EXPECT_EQ(m.TestTitle.iSetM, 1);
    EXPECT_EQ(m.TestSettings.iTestMode, 2);
    EXPECT_EQ(m.TestSettings.iTimeInterval, 1);
    EXPECT_EQ(m.TestSettings.iM3TestTime, 3);
    EXPECT_EQ(m.TestSettings.iMaxSpeedMode, 3);
    EXPECT_EQ(m.TestSettings.iTestResLength, 500);
    EXPECT_EQ(m.TestSettings.iTestResAdd, 1500);
    EXPECT_EQ(m.TestSettings.iOutSddyS, 16);
    EXPECT_EQ(m.TestSettings.iPP12, 900);
    EXPECT_EQ(m.TestSettings.iPP22, 100);
    EXPECT_EQ(m.TestSettings.iSetVoltage, 110);
    EXPECT_EQ(m.TestSettings.iCloseOpenCloseDelay2, 300);
    EXPECT_EQ(m.TestSettings.iM1StartVoltage, 30);
    EXPECT_EQ(m.TestSettings.iTrigCurrent, 3);
    EXPECT_EQ(m.TestSettings.iTimeDisplay[0], 0);
    EXPECT_EQ(m.TestSettings.iPushThreePhase, 1);
    EXPECT_EQ(m.gbSystemEntryNum, 3);
    EXPECT_TRUE(m.gbChinese);
    EXPECT_EQ(m.save, 0);
}

TEST(Settings, TruncationBooleansAndBadIntegers)
{
    TestDir dir;
    const std::string ini = dir.file("Vud.ini");
    // Values that do not fit or cannot be read: red must fit a byte, iSetY must fit 16 bits,
    // CommRate must be a number, and gbChinese has spaces around its 0.
    TestDir::write(ini,
                   "[Common]\r\nred=300\r\niSetY=70000\r\ngbCommMode=2\r\ngZhuXin=0\r\nCommRate=fast\r\n"
                   "iTestMode=$3\r\ngbChinese= 0 \r\n");
    MeasurementModel m = loaded(ini);
    // 300 kept in a byte is 300 - 256 = 44.
    EXPECT_EQ(m.red, 44);
    // 70000 & 0xFFFF = 4464.
    EXPECT_EQ(m.TestTitle.iSetY, 70000 & 0xFFFF);
    // Any non-zero number reads as true, and it is written back as 1.
    EXPECT_TRUE(m.gbCommMode);
    EXPECT_FALSE(m.gZhuXin);
    // "fast" cannot be read as an integer, so the default 57600 is kept.
    EXPECT_EQ(m.CommRate, 57600);
    EXPECT_EQ(m.TestSettings.iTestMode, 3);
    EXPECT_FALSE(m.gbChinese);

    // The save writes the loaded values, which are already truncated, so red comes back as 44 and
    // not 300.
    ASSERT_TRUE(SaveSettings(m, ini));
    IniFile back;
    back.load(ini);
    EXPECT_EQ(back.value("Common", "red"), "44");
    EXPECT_EQ(back.value("Common", "gbCommMode"), "1");
    EXPECT_EQ(back.value("Common", "CommRate"), "57600");
}

TEST(Settings, SaveWritesEveryKeyInOrderButNeverTestResAddNorScreen)
{
    TestDir dir;
    const std::string ini = dir.file("Vud.ini");
    TestDir::write(ini, "[Screen]\r\nsave=1\r\nleft=7\r\n");
    MeasurementModel m = loaded(ini);
    m.TestSettings.iTestResAdd = 999;
    m.left = 123;
    // left was changed in memory, yet the [Screen] lines are saved exactly as they were read, and
    // iTestResAdd=999 is not written at all.
    ASSERT_TRUE(SaveSettings(m, ini));
    const std::string text = TestDir::read(ini);
    EXPECT_EQ(text.find("iTestResAdd"), std::string::npos);
    EXPECT_NE(text.find("[Screen]\r\nsave=1\r\nleft=7\r\n"), std::string::npos);
    // The first LF comes right after the first CR, so lines end in CR LF.
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);  // CR LF ends
    // Finds a key's line. The leading CR LF and the trailing = match only a whole key name at the
    // start of a line.
    const auto at = [&](const char* key) { return text.find(std::string("\r\n") + key + "="); };
    EXPECT_LT(at("gbCommMode"), at("Comm"));
    EXPECT_LT(at("Comm"), at("FrmStyle"));
    EXPECT_LT(at("iSetD"), at("strSetSYDD"));
    EXPECT_LT(at("iTestResDistance"), at("iOutSddyS"));
    EXPECT_LT(at("iTimeDisplay12"), at("iSwitchTimeDisplay"));
    EXPECT_LT(at("gbSystemEntryNum"), at("gbChinese"));

    // Any number of runs still read the default of the key that is never written.
    for (int run = 0; run < 3; ++run) {
        // Each run reloads the file. iTestResAdd is never saved, so it reads as 1500 every time,
        // even after the 999 set above.
        MeasurementModel again = loaded(ini);
        EXPECT_EQ(again.TestSettings.iTestResAdd, 1500);
        ASSERT_TRUE(SaveSettings(again, ini));
    }
}

TEST(Settings, TitleTextsKeepGbkAndReadUtf8Files)
{
    TestDir dir;
    const std::string ini = dir.file("Vud.ini");
    TestDir::write(ini, "[Common]\r\nstrSetXHGG=\xD0\xCD\xBA\xC5\r\n");  // GBK as the Windows program wrote it
    // The value is kept in memory as the GBK bytes from the file; gbkToUtf8 converts them only for
    // the comparison.
    EXPECT_EQ(gbkToUtf8(loaded(ini).TestTitle.strSetXHGG.bytes()), "型号");

    TestDir::write(ini, "[Common]\nstrSetXHGG=型号\nComm=/dev/ttyUSB0\n");  // a hand-edited UTF-8 file
    MeasurementModel m = loaded(ini);
    // A UTF-8 value is held in memory as GBK, and LF-only line ends are accepted.
    EXPECT_EQ(gbkToUtf8(m.TestTitle.strSetXHGG.bytes()), "型号");
    EXPECT_EQ(m.Comm, "/dev/ttyUSB0");
    ASSERT_TRUE(SaveSettings(m, ini));
    // The save writes the title text as GBK, ended by CR LF.
    EXPECT_NE(TestDir::read(ini).find("strSetXHGG=\xD0\xCD\xBA\xC5\r\n"), std::string::npos);

    TestDir::write(ini, "[Common]\r\nstrSetBZ=" + std::string(300, 'x') + "\r\n");
    // 300 characters are cut to the 128 bytes the field keeps.
    EXPECT_EQ(loaded(ini).TestTitle.strSetBZ.bytes(), std::string(128, 'x'));
}

TEST(Settings, WindowStateFollowsTheFileFlag)
{
    TestDir dir;
    const std::string ini = dir.file("Vud.ini");
    TestDir::write(ini, "[Screen]\r\nsave=0\r\nleft=5\r\n");
    ASSERT_TRUE(SaveWindowState(ini, 10, 20, 800, 600));
    // The file has save=0, so SaveWindowState changes nothing, yet it still returns true.
    EXPECT_EQ(TestDir::read(ini), "[Screen]\r\nsave=0\r\nleft=5\r\n");

    // With the flag set to 1, the next call stores left, top, width and height, and these load
    // back into the model.
    ASSERT_TRUE(WriteSaveFlag(ini, 1));
    EXPECT_EQ(ReadSaveFlag(ini), 1);
    ASSERT_TRUE(SaveWindowState(ini, 10, 20, 800, 600));
    const MeasurementModel m = loaded(ini);
    EXPECT_EQ(m.left, 10);
    EXPECT_EQ(m.top, 20);
    EXPECT_EQ(m.width, 800);
    EXPECT_EQ(m.height, 600);
}

TEST(Settings, NewTestResetReloadsAndNamesTheTest)
{
    TestDir dir;
    const std::string ini = dir.file("Vud.ini");
    TestDir::write(ini, "[Common]\r\ngbChinese=0\r\niTestMode=3\r\n");
    MeasurementModel m;
    // Set so the test can see the reset clear them.
    m.gbHaveData = m.gbSaved = true;
    m.TestSettings.iTestMode = 1;
    // Reloads settings from the file, so the in-memory iTestMode 1 is replaced by the file's 3.
    NewTestReset(m, ini);
    EXPECT_FALSE(m.gbHaveData);
    EXPECT_FALSE(m.gbSaved);
    EXPECT_EQ(m.TestSettings.iTestMode, 3);
    // The file sets gbChinese=0, and the expected name is the English one.
    EXPECT_EQ(m.strTestName, "New test");
}

// What is written reads back as it was, and no value can start a line of its own.
TEST(Settings, ValuesReadBackAsWritten)
{
    struct Case {
        std::string value, line, readBack;
    };
    // A value with leading or trailing spaces or a leading quote is written inside quotes, and the
    // reader removes one pair. A quote in the middle stays bare. CR LF becomes two spaces, so a
    // value can never begin a [Common] line.
    const Case cases[] = {
        {"plain", "k=plain", "plain"},
        {"", "k=", ""},
        {"cut at 128   ", "k=\"cut at 128   \"", "cut at 128   "},
        {"  lead", "k=\"  lead\"", "  lead"},
        {"\"quoted\"", "k=\"\"quoted\"\"", "\"quoted\""},
        {"'q'", "k=\"'q'\"", "'q'"},
        {"a\"b", "k=a\"b", "a\"b"},
        {"x\r\n[Common]\r\ngbChinese=0", "k=x  [Common]  gbChinese=0", "x  [Common]  gbChinese=0"},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.writeString("S", "k", c.value);
        EXPECT_EQ(ini.text(), "[S]\r\n" + c.line + "\r\n") << c.value;
        IniFile again;
        again.parse(ini.text());
        EXPECT_EQ(again.readString("S", "k", "?"), c.readBack) << c.value;
        // This would be set only if the CR LF in the value had started a line of its own.
        EXPECT_FALSE(again.value("Common", "gbChinese")) << c.value;
    }
}

TEST(RecentFiles, MoveToTopAndKeepFive)
{
    TestDir dir;
    const std::string path = dir.file("OldFile.dat");
    EXPECT_TRUE(LoadRecentFiles(path).empty());

    std::vector<std::string> list;
    // Adding a path that is already present moves it to the top instead of adding it a second
    // time.
    for (const char* f : {"/a.vud", "/b.vud", "/a.vud"}) AddRecentFile(list, f);
    EXPECT_EQ(list, (std::vector<std::string>{"/a.vud", "/b.vud"}));
    for (const char* f : {"/c.vud", "/d.vud", "/e.vud", "/f.vud"}) AddRecentFile(list, f);
    // The list runs newest first and holds at most five, so adding /f.vud drops /b.vud, the
    // oldest.
    EXPECT_EQ(list, (std::vector<std::string>{"/f.vud", "/e.vud", "/d.vud", "/c.vud", "/a.vud"}));

    ASSERT_TRUE(SaveRecentFiles(path, list));
    // One path per line, each ended by CR LF.
    EXPECT_EQ(TestDir::read(path), "/f.vud\r\n/e.vud\r\n/d.vud\r\n/c.vud\r\n/a.vud\r\n");
    EXPECT_EQ(LoadRecentFiles(path), list);
}

TEST(Password, ScramblingAndDefault)
{
    TestDir dir;
    const std::string store = dir.file("conf/Marvek/Selvane.conf");
    EXPECT_EQ(LoadPassword(store), "7351");  // missing

    // Each byte b is stored as ((b xor 0x11) - 1) mod 256.
    EXPECT_EQ(scramblePassword("7351"), std::string("\x25\x21\x23\x1F"));
    // 0x11 xor 0x11 is 0, and 0 - 1 wraps to 0xFF.
    EXPECT_EQ(scramblePassword(std::string(1, '\x11')), std::string(1, '\xFF'));
    EXPECT_EQ(unscramblePassword(scramblePassword("secret")), "secret");
    // The text ends at the first byte that unscrambles to 0.
    EXPECT_EQ(unscramblePassword(scramblePassword("ab") + std::string(1, '\x10') + scramblePassword("cd")), "ab");

    // A byte above 0x7F and a space both survive the round trip.
    ASSERT_TRUE(SavePassword(store, "k\xE9y 1"));
    EXPECT_EQ(LoadPassword(store), "k\xE9y 1");
    // Saving an empty password makes the next load fall back to the default, just as when no store
    // exists.
    ASSERT_TRUE(SavePassword(store, ""));
    EXPECT_EQ(LoadPassword(store), "7351");  // an empty value
}
