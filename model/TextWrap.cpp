#include "model/TextWrap.h"

#include <algorithm>

namespace {

// Characters measured at first for a line; the window doubles until it
// reaches past the width or the end of the line.
constexpr size_t kFirstWindow = 64;

// How many characters from the start of line (which holds no line break)
// stand within width: at least one, so that every line takes something.
size_t FittingPrefix(std::string_view line, int width, ITextMeasure& measure, std::vector<int>& widths) {
    for (size_t window = kFirstWindow;; window *= 2) {
        const size_t n = std::min(window, line.size());
        measure.PartialWidths(line.substr(0, n), widths);
        size_t fit = 0;
        while (fit < n && fit < widths.size() && widths[fit] <= width) ++fit;
        if (fit < n) return std::max<size_t>(fit, 1);
        if (n == line.size()) return n;
    }
}

}  // namespace

WrappedText WrapText(std::string_view text, int width, size_t maxLines, ITextMeasure& measure) {
    WrappedText out;
    std::vector<int> widths;
    size_t pos = 0;
    while (true) {
        const size_t eol = std::min(text.find_first_of("\r\n", pos), text.size());
        std::string_view rest = text.substr(pos, eol - pos);
        do {
            if (out.lines.size() >= maxLines) {
                out.more = true;
                return out;
            }
            const size_t take = rest.empty() ? 0 : FittingPrefix(rest, width, measure, widths);
            if (take >= rest.size()) {
                out.lines.push_back(rest);
                break;
            }
            // the word that does not fit goes to the next line whole, unless
            // it is the line's only word
            size_t end = take;
            if (rest[take] != ' ') {
                const size_t blank = rest.rfind(' ', take - 1);
                if (blank != std::string_view::npos && blank > 0) end = blank;
            }
            size_t next = end;
            while (next < rest.size() && rest[next] == ' ') ++next;
            while (end > 0 && rest[end - 1] == ' ') --end;
            out.lines.push_back(rest.substr(0, end));
            rest.remove_prefix(next);
        } while (!rest.empty());
        if (eol == text.size()) return out;
        pos = eol + (text.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
        if (pos == text.size()) return out;
    }
}

bool HasOverlongWord(std::string_view text) {
    size_t run = 0;
    for (char c : text) {
        run = (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? 0 : run + 1;
        if (run > kLongestWord) return true;
    }
    return false;
}
