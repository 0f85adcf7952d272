#include <gtest/gtest.h>

#include "TextCodec.h"

TEST(TextCodec, GbkRoundTripsChinese)
{
    const std::string gbk = "\xD0\xCD\xBA\xC5";  // 型号
    EXPECT_EQ(gbkToUtf8(gbk), "型号");
    EXPECT_EQ(utf8ToGbk("型号"), gbk);
}

TEST(TextCodec, UndecodableBytesStayVisible)
{
    // A lone lead byte at the end and a byte GBK never uses.
    EXPECT_EQ(gbkToUtf8("A\xFF" "B"), "A\xEF\xBF\xBD" "B");
    EXPECT_EQ(gbkToUtf8("AB\xD0"), "AB\xEF\xBF\xBD");
}

TEST(TextCodec, CharactersWithoutGbkFormBecomeOneQuestionMark)
{
    EXPECT_EQ(utf8ToGbk("a😀b"), "a?b");
}

TEST(TextCodec, Utf8Validation)
{
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("型号"));
    EXPECT_FALSE(isValidUtf8("\xD0\xCD\xBA\xC5"));
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));  // overlong
}
