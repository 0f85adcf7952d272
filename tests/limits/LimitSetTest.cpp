/*
 * Checks reading limit sets and the files kept beside tests. ParseLimitValue reads single value
 * texts. ParseLimitSet and ReadLimitSet read whole INI-style files with one section per operation
 * and per-channel overrides, and their errors must name the offending line. The SideFile fixture
 * gives each test a scratch folder for the per-test side file, the default choice in Vud.ini and
 * the listing of limit sets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "LimitChoice.h"
#include "LimitSet.h"

namespace {

struct ValueCase {
    const char* text;
    bool ok;
    std::optional<double> min, max;
    bool relative, percent;
    double deviation;
};

// Shorthand for text that must be refused; the remaining fields go unused because the test returns
// after checking the error.
ValueCase bad(const char* text) { return {text, false, std::nullopt, std::nullopt, false, false, 0}; }

class LimitValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(LimitValues, ParseOrRefuse)
{
    const ValueCase& k = GetParam();
    std::string error;
    const std::optional<Limit> l = ParseLimitValue(k.text, error);
    ASSERT_EQ(l.has_value(), k.ok) << k.text << " -> " << error;
    if (!k.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(l->min, k.min);
    EXPECT_EQ(l->max, k.max);
    EXPECT_EQ(l->relative, k.relative);
    EXPECT_EQ(l->percent, k.percent);
    EXPECT_DOUBLE_EQ(l->deviation, k.deviation);
}

// Accepted forms are min .. max with either side omitted and spaces optional, an empty text for no
// limit, and ref +- deviation with an optional % in any letter case. Refused forms are reversed or
// missing bounds, a single number, malformed or hexadecimal numbers, ref without an operator, a
// negative or missing deviation, NaN, and a number that overflows a double.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitValues,
    ::testing::Values(ValueCase{"30 .. 40", true, 30.0, 40.0, false, false, 0},
                      ValueCase{"30..40", true, 30.0, 40.0, false, false, 0},
                      ValueCase{".. 2", true, std::nullopt, 2.0, false, false, 0},
                      ValueCase{"-0.5 ..", true, -0.5, std::nullopt, false, false, 0},
                      ValueCase{"5 .. 5", true, 5.0, 5.0, false, false, 0},
                      ValueCase{"", true, std::nullopt, std::nullopt, false, false, 0},
                      ValueCase{"ref +- 0.5", true, std::nullopt, std::nullopt, true, false, 0.5},
                      ValueCase{"REF+-10%", true, std::nullopt, std::nullopt, true, true, 10},
                      ValueCase{"ref \xC2\xB1 2", true, std::nullopt, std::nullopt, true, false, 2},
                      bad("40 .. 30"), bad(".."), bad("30"),
                      bad("3O .. 40"), bad("30 .. 0x20"), bad("ref 2"),
                      bad("ref +- -1"), bad("ref +- %"), bad("nan .. 3"),
                      bad("1e999 ..")));

constexpr const char* kGoodFile =
    "; limits for a test breaker\r\n"
    "[Limits]\r\n"
    "Name=Type T-145; data sheet 3\r\n"
    "\r\n"
    "[Close]\r\n"
    "CloseTime = 30 .. 40\r\n"
    "closetime.a1 = 31 .. 39   ; tighter on A1\r\n"
    "BounceTime = .. 2\r\n"
    "Overshoot =\r\n"
    "[open]\r\n"
    "OpenTime = ref +- 10%\r\n";

TEST(LimitFile, ReadsSectionsKeysAndChannelOverrides)
{
    const LimitFileResult r = ParseLimitSet(kGoodFile);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    EXPECT_EQ(r.set.name, "Type T-145");  // ';' starts a comment
    // find takes operation index, key and channel, with [Close] as operation 0 and [open] as 1. B2
    // has no line of its own, so it falls back to the section-wide 30 .. 40.
    const Limit* a1 = r.set.find(0, "CloseTime", "A1");
    const Limit* b2 = r.set.find(0, "CloseTime", "B2");
    ASSERT_TRUE(a1 && b2);
    EXPECT_EQ(a1->min, 31.0);
    EXPECT_EQ(a1->line, 7);
    EXPECT_EQ(b2->min, 30.0);
    EXPECT_EQ(r.set.find(0, "Overshoot", ""), nullptr);  // empty: no limit
    EXPECT_EQ(r.set.find(1, "CloseTime", "A1"), nullptr);  // another operation
    ASSERT_NE(r.set.find(1, "OpenTime", "C4"), nullptr);
    // The ref +- 10% limit under [open] is what makes the set need a reference.
    EXPECT_TRUE(r.set.usesReference());
}

struct BadFileCase {
    const char* text;
    const char* message;  // expected part of the first error
};

class BadLimitFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadLimitFiles, NameTheLine)
{
    const LimitFileResult r = ParseLimitSet(GetParam().text);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors.front().find(GetParam().message), std::string::npos) << r.errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLimitFiles,
    ::testing::Values(BadFileCase{"[Close]\nCloseTime = 40 .. 30\n", "line 2: CloseTime: the minimum is above"},
                      BadFileCase{"[Close]\n\nClosTime = 1 .. 2\n", "line 3: unknown value \"ClosTime\""},
                      BadFileCase{"[Clsoe]\nCloseTime = 1 .. 2\n", "line 1: unknown section [Clsoe]"},
                      BadFileCase{"CloseTime = 1 .. 2\n", "line 1: a limit outside"},
                      BadFileCase{"[Close]\nCloseTime 1 .. 2\n", "line 2: expected"},
                      BadFileCase{"[Close\n", "line 1: a section header"},
                      BadFileCase{"[Close]\nCloseTime.D1 = 1 ..\n", "line 2: \"D1\" is not a channel"},
                      BadFileCase{"[Close]\nStroke = 1 ..\nstroke = 2 ..\n", "line 3: stroke is set twice (first on line 2)"},
                      BadFileCase{"[Close]\r\nVelocity = fast\r\n", "line 2: Velocity: a limit is written"}));

TEST(LimitFile, BinaryGarbageGivesMessagesNotACrash)
{
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
    const LimitFileResult r = ParseLimitSet(junk);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(ReadLimitSet("/nonexistent/limits.ini").ok());
    EXPECT_FALSE(ReadLimitSet("/dev/zero").ok());  // never read a device to its end
}

class SideFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs in separate folders, and TearDown removes the
        // folder with its content.
        dir = std::filesystem::temp_directory_path() / ("limits-side-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(SideFile, RoundTripBesideTheTestWhichStaysUntouched)
{
    // A name with non-ASCII characters and a space must pass through unchanged.
    const std::string test = (dir / "合闸 1.vud").string();
    std::ofstream(test, std::ios::binary) << "VUD-BYTES";
    // The side path replaces the .vud extension with .limits in the same folder.
    EXPECT_EQ(LimitSidePath(test), (dir / "合闸 1.limits").string());

    LimitChoice none;
    EXPECT_FALSE(ReadLimitChoice(test, none));
    const LimitChoice chosen{"T-145 断路器.ini", (dir / "ref.vud").string()};
    ASSERT_TRUE(WriteLimitChoice(test, chosen));
    LimitChoice back;
    ASSERT_TRUE(ReadLimitChoice(test, back));
    EXPECT_EQ(back, chosen);

    std::string bytes;
    ASSERT_TRUE(readWholeFile(test, bytes));
    EXPECT_EQ(bytes, "VUD-BYTES");

    // Choosing none removes the side file.
    ASSERT_TRUE(WriteLimitChoice(test, {}));
    EXPECT_FALSE(std::filesystem::exists(LimitSidePath(test)));
    // A test named like a side file is never written over.
    const std::string odd = (dir / "x.limits").string();
    std::ofstream(odd) << "keep";
    EXPECT_FALSE(WriteLimitChoice(odd, chosen));
    ASSERT_TRUE(readWholeFile(odd, bytes));
    EXPECT_EQ(bytes, "keep");
}

TEST_F(SideFile, DefaultChoiceInVudIniKeepsOtherSections)
{
    const std::string ini = (dir / "Vud.ini").string();
    // The existing [Common] section, written with CRLF endings, must keep its iTestMode value
    // after the default choice is saved.
    std::ofstream(ini, std::ios::binary) << "[Common]\r\niTestMode=2\r\n";
    ASSERT_TRUE(SaveDefaultLimitChoice(ini, {"a.ini", ""}));
    EXPECT_EQ(LoadDefaultLimitChoice(ini).set, "a.ini");
    IniFile f;
    f.load(ini);
    EXPECT_EQ(f.readInteger("Common", "iTestMode", 0), 2);
}

TEST_F(SideFile, ListsIniFilesOfTheFolderSorted)
{
    // Only regular files ending in .ini in any letter case are listed, so notes.txt and the
    // sub.ini folder are left out; the names come back sorted.
    std::ofstream(dir / "b.ini") << "";
    std::ofstream(dir / "A.INI") << "";
    std::ofstream(dir / "notes.txt") << "";
    std::filesystem::create_directory(dir / "sub.ini");
    EXPECT_EQ(ListLimitSets(dir.string()), (std::vector<std::string>{"A.INI", "b.ini"}));
}

}  // namespace
