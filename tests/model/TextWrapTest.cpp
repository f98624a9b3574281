// Wrapping a cell text into lines: breaks, words moved on whole, words wider
// than the line broken between letters, and only the lines asked for measured.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/TextWrap.h"

namespace {

// Every character 7 pixels wide, a blank 3, "W" 12; counts what it measured.
class FixedWidths : public ITextMeasure {
public:
    static int Width(char c) { return c == ' ' ? 3 : c == 'W' ? 12 : 7; }
    void PartialWidths(std::string_view text, std::vector<int>& widths) override {
        widths.clear();
        int x = 0;
        for (char c : text) widths.push_back(x += Width(c));
        measured += text.size();
    }
    size_t measured = 0;
};

std::vector<std::string> Lines(const WrappedText& w) { return {w.lines.begin(), w.lines.end()}; }

TEST(TextWrap, LinesOfBreaksWordsAndLetters) {
    using L = std::vector<std::string>;
    const std::string x20(20, 'x');
    struct Case {
        const char* what;
        std::string text;
        int width;
        L lines;
    } cases[] = {
        {"empty text", "", 100, {""}},
        {"one word", "Kabel", 100, {"Kabel"}},
        // "aaa bbb" is 45 pixels, "aaa bbb c" 55
        {"a word that overflows goes on whole", "aaa bbb ccc", 49, {"aaa bbb", "ccc"}},
        {"blanks at a break are dropped", "aaa   bbb", 30, {"aaa", "bbb"}},
        {"every kind of line break", "eins\r\nzwei\rdrei\nvier", 100, {"eins", "zwei", "drei", "vier"}},
        {"empty lines count, a final break does not", "a\n\nb\n", 100, {"a", "", "b"}},
        // seven x to a line of 50 pixels; "ab" first, as the long word does not fit beside it
        {"a long word is broken between letters", "ab " + x20, 50, {"ab", "xxxxxxx", "xxxxxxx", "xxxxxx"}},
        {"a letter wider than the line stands alone", "WW", 5, {"W", "W"}},
    };
    for (const Case& c : cases) {
        FixedWidths m;
        WrappedText w = WrapText(c.text, c.width, 100, m);
        EXPECT_EQ(Lines(w), c.lines) << c.what;
        EXPECT_FALSE(w.more) << c.what;
    }
}

// A value of hundreds of thousands of characters in a cell that shows a few
// lines: the lines asked for come out as the width takes them, and what is
// measured is about what they hold, not the text.
TEST(TextWrap, MeasuresOnlyWhatTheLinesAskedForHold) {
    const int width = 500;
    const size_t perLine = width / 7;  // 71 "x" stand in 500 pixels
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"unbroken", std::string(240000, 'x')},
        {"prose", [] {
             std::string s;
             while (s.size() < 2000000) s += "Mantelleitung grau ";
             return s;
         }()},
        {"line breaks only", std::string(100000, '\n')},
    };
    for (const Case& c : cases) {
        FixedWidths m;
        WrappedText w = WrapText(c.text, width, 11, m);
        EXPECT_EQ(w.lines.size(), 11u) << c.what;
        EXPECT_TRUE(w.more) << c.what;
        EXPECT_LE(m.measured, 11 * 4 * perLine) << c.what;
    }
    FixedWidths m;
    WrappedText w = WrapText(std::string(240000, 'x'), width, 11, m);
    for (std::string_view line : w.lines) EXPECT_EQ(line.size(), perLine);
    // the same text wrapped whole: each line as the first eleven, the last the rest
    WrappedText all = WrapText(std::string(1000, 'x'), width, 1000, m);
    ASSERT_EQ(all.lines.size(), (1000 + perLine - 1) / perLine);
    EXPECT_EQ(all.lines.back().size(), 1000 % perLine);
    EXPECT_FALSE(all.more);
}

// A run of more letters than any word has, counted between blanks and line breaks.
TEST(TextWrap, OverlongWords) {
    const std::string longest(kLongestWord, 'x');
    struct Case {
        std::string text;
        bool overlong;
    } cases[] = {
        {"", false},
        {longest, false},
        {longest + "x", true},
        {"Kabel " + longest + " grau", false},
        {longest + "\r\n" + longest + "\t" + longest, false},
        {"Kabel " + longest + "xx", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasOverlongWord(c.text), c.overlong) << c.text.size();
}

}  // namespace
