#pragma once
// Reads written workbooks back for the tests: .xlsx/.xlsm through minizip and
// libxml2, .xls through libfreexl (values) plus a small record scan of the
// workbook stream (formats, fonts, column widths), which libfreexl does not report.

#include <map>
#include <string>
#include <utility>

namespace readback {

struct Cell {
    bool number = false;
    double value = 0;
    std::string text;    // UTF-8
    std::string numFmt;  // format code, "" for General
    bool bold = false;
    bool vcenter = false;
};

struct Book {
    bool ok = false;
    std::string error;
    std::string sheetName;
    std::string workbookContentType;            // xlsx: content type of /xl/workbook.xml
    std::map<std::pair<int, int>, Cell> cells;  // (row, col), 0-based
    std::map<int, double> widths;               // col -> width in characters
    int rows = 0, cols = 0;                     // extent of the used range

    const Cell* At(int row, int col) const {
        auto it = cells.find({row, col});
        return it == cells.end() ? nullptr : &it->second;
    }
    std::string Text(int row, int col) const {
        const Cell* c = At(row, col);
        return c ? c->text : std::string();
    }
};

Book ReadXlsx(const std::string& path);
// One part of an .xlsx package as stored ("xl/worksheets/sheet1.xml"); "" when missing.
std::string ReadXlsxPart(const std::string& path, const char* part);
Book ReadXls(const std::string& path);

}  // namespace readback
