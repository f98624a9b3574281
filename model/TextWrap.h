#pragma once
// The lines a cell text takes at a width, as the detail grids draw it and fit
// their rows to it: a line break ("\r\n", "\r" or "\n") ends a line, a word
// that would make a line wider than the width goes on to the next one, and a
// word wider than the whole width is broken between its letters.
//
// Only the lines asked for are made, and only what can stand on them is
// measured: a value of megabytes in a cell that shows ten lines costs what
// those ten lines cost, however long its words are.

#include <cstddef>
#include <string_view>
#include <vector>

// Measures texts for WrapText: the display's font, or a test's table of widths.
class ITextMeasure {
public:
    virtual ~ITextMeasure() = default;
    // widths[i]: the width in pixels of the first i + 1 characters of text
    // (one character a byte: the program's 8-bit texts).
    virtual void PartialWidths(std::string_view text, std::vector<int>& widths) = 0;
};

struct WrappedText {
    std::vector<std::string_view> lines;  // parts of the text wrapped, without their breaks
    bool more = false;                    // the text goes on below the last line
};

// At most maxLines lines of text at a width of width pixels. An empty text is
// one empty line; a line break that ends the text starts no line of its own.
WrappedText WrapText(std::string_view text, int width, size_t maxLines, ITextMeasure& measure);

// A run of characters without a blank or a line break longer than this is no
// word but a value without blanks (hundreds of thousands of letters in a
// catalogue). A text control wraps such a text between letters: wrapping at
// words, with letters only where a word does not fit, costs the toolkit time
// that grows with the square of the run (half a minute for 240,000 letters).
constexpr size_t kLongestWord = 1000;

// The text holds a run longer than kLongestWord.
bool HasOverlongWord(std::string_view text);
