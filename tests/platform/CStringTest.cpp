/*
 * Checks CString against MFC behaviour. An empty string is one pointer in size, and Mid, Left and
 * Right clamp out-of-range arguments. Case mapping follows Windows-1252, and Format output must
 * not depend on the C locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <vector>

#include "platform/Ansi.h"
#include "platform/CString.h"

TEST(CString, EmptyOwnsNothingAndIsOnePointer) {
    CString s;
    EXPECT_EQ(sizeof(s), sizeof(void*));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.c_str(), "");
    CString t("");
    EXPECT_EQ(t.GetLength(), 0);
}

// Mid(-2, 4) gives "Kabe": the start is clamped to 0 but the count is not reduced. Mid(8, 10)
// stops at the end, and a negative count yields an empty string.
TEST(CString, ExtractionClampsLikeMfc) {
    CString s("Kabelrolle");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(-3), "Kabelrolle"}, {s.Mid(5), "rolle"},        {s.Mid(20), ""},       {s.Mid(2, 3), "bel"},
        {s.Mid(8, 10), "le"},      {s.Mid(-2, 4), "Kabe"},     {s.Mid(3, -1), ""},    {s.Left(-1), ""},
        {s.Left(5), "Kabel"},      {s.Left(50), "Kabelrolle"}, {s.Right(5), "rolle"}, {s.Right(0), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, FindAndReverseFind) {
    CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 9), -1);
    // A negative start is treated as 0, and an empty needle matches at the end index, here 5.
    EXPECT_EQ(s.Find('.', -4), 1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find("", 5), 5);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.FindOneOf("cb"), 2);
}

TEST(CString, ModificationAndTrim) {
    CString s("  Hallo Welt \r\n");
    s.Trim();
    EXPECT_EQ(s, "Hallo Welt");
    // Each of the three l's becomes LL, so the later Remove drops six L's.
    EXPECT_EQ(s.Replace("l", "LL"), 3);
    EXPECT_EQ(s, "HaLLLLo WeLLt");
    EXPECT_EQ(s.Remove('L'), 6);
    EXPECT_EQ(s, "Hao Wet");
    s.Insert(0, "<");
    s.Insert(99, '>');
    EXPECT_EQ(s, "<Hao Wet>");
    s.Delete(1, 4);
    EXPECT_EQ(s, "<Wet>");
    s.Delete(0, 100);
    EXPECT_TRUE(s.IsEmpty());
    CString t("xxabcxx");
    t.Trim('x');
    EXPECT_EQ(t, "abc");
    // appending a part of itself
    t += t.c_str() + 1;
    EXPECT_EQ(t, "abcbc");
}

TEST(CString, Windows1252CaseTable) {
    CString s("äöüß straße ÀÉ šœž ÿ"_ansi);
    CString up = s;
    up.MakeUpper();
    EXPECT_EQ(up, "ÄÖÜß STRAßE ÀÉ ŠŒŽ Ÿ"_ansi);  // ß has no capital in Windows-1252
    EXPECT_EQ(up.CompareNoCase(s), 0);
    EXPECT_EQ(CString("Müller"_ansi).CompareNoCase("MÜLLER"_ansi), 0);
    EXPECT_LT(CString("a").CompareNoCase("B"), 0);
}

TEST(CString, FormatIgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // The German locale would print 1234,50. If it is not installed, the checks run under the
    // unchanged locale.
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    CString s;
    s.Format("%.2f|%d|%s", 1234.5, -7, "x");
    EXPECT_EQ(s, "1234.50|-7|x");
    CString big;
    // A 300-character result checks that long output is kept whole.
    big.Format("%0300d", 1);
    EXPECT_EQ(big.GetLength(), 300);
    big.AppendFormat("%s", "!");
    EXPECT_EQ(big.Right(2), "1!");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german) GTEST_LOG_(INFO) << "de_DE locale not installed; checked with the C locale only";
}

TEST(CString, BufferAccess) {
    CString s;
    char* p = s.GetBuffer(10);
    std::strcpy(p, "abc");
    // Without an argument, the length comes from the terminator that strcpy wrote, so it is 3
    // rather than the 10 reserved.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
}
