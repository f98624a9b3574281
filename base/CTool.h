#pragma once
// Small conversions shared by the reader, the views, the exports and the
// dialogs: German number formats, date masks, the encodings met in catalogue
// and CSV files, text search with options, splitting, and the
// program's folders.
//
// Every operation is static and keeps no state: `CTool::SplitToken(...)`.
// Texts are Windows-1252 unless an operation says otherwise.

#include <functional>

#include "platform/CString.h"

// Screen scale factor provider. The core cannot ask the screen, so the GUI
// installs a function at start (pixels per logical inch / 96); without one,
// and in tests, the scale is 1.0.
extern std::function<double()> g_fnDpiScaleProvider;

class CTool {
public:
    CTool() = default;
    virtual ~CTool() = default;

    // Screen scale factor, never below 1.0.
    static double GetDpiScale();

    // "%d"; 0 gives the empty text.
    static CString IntToText(int value);
    // German form with a decimal comma and at least two decimals ("5678,50";
    // grouped "5.678,50"); a value with more decimals keeps them all ("17,779",
    // "0,0004"): the shortest text that reads back as the same double.
    static CString FormatDecimal(double value, bool group);
    // Puts '.' between groups of three digits of an already formatted number
    // whose decimal part is ',' and `decimals` digits.
    static CString GroupThousands(const CString& text, int decimals);
    // Reads "5.678,56" as 5678.56 and "1.5" as 1.5, independent of the locale.
    static double ParseDecimal(const CString& text);

    // Longest text a control shows on a line or in a grid cell. A catalogue
    // can hold descriptions of megabytes; a tree item or a cell measures and
    // lays out its whole text on every repaint.
    static constexpr int kMaxDisplayLength = 1000;
    // The text as such a control shows it: at most kMaxDisplayLength
    // characters, a cut text ending in "…" (the whole text stays where it is
    // kept and is shown where the user asks for it, such as in the editor).
    static CString CutForDisplay(const CString& text);

    // Takes the text before the first separator off `source`; without a
    // separator the whole source is taken and source becomes empty.
    static CString SplitToken(CString& source, char separator);

    // Position of `search` in `text` at or after `start`, or -1. Without
    // matchCase both are compared in lower case (Windows-1252); with wholeWord
    // the hit must be bounded by blanks, line breaks, tabs or . , ! ? " ( ).
    static int FindWithOptions(const CString& text, const CString& search, int start, bool matchCase, bool wholeWord);

    // Numeric character references (&#252; &#x20AC;) to Windows-1252.
    static CString DecodeCharRefs(const CString& text);
    static CString Utf8ToAnsi(const CString& utf8);

    // Guesses the encoding of a CSV line: sets *result to "ANSI", "OEM",
    // "UTF-8" or "UTF-16" when a rule applies. False (result untouched) for a
    // text shorter than 3 bytes or without result.
    static bool DetectEncoding(const CString& text, CString* result);
    // The same rules as a value, for callers that look at many lines: None
    // when no rule applies or the text is shorter than 3 bytes.
    enum class Encoding { None, Ansi, Oem, Utf8, Utf16 };
    static Encoding GuessEncoding(std::string_view text);

    // Rewrites a date between masks of "TT", "MM", "JJJJ"/"JJ" and literal
    // characters: "2011-03-07", "JJJJ-MM-TT", "TT.MM.JJJJ" gives "07.03.2011".
    static CString ConvertDateMask(const CString& value, const CString& sourceMask, const CString& targetMask);

    // Native paths with '/', without a trailing separator.
    static CString GetAppDataFolder(bool create);
};

// A number in German notation: true and 12.5 for "12,50" (also "1.234,5",
// "-3"); false for anything that is not entirely such a number ("Schraube").
bool ParseGermanNumber(const CString& text, double& value);
