#pragma once
// The program's text file: reads catalogues, CSV files and the validator's
// output through one 64 KB buffer refilled in 32 KB reads, and writes CSV
// files, the batch error log and the article view's HTML pages.
//
// Reading: OpenRead, optionally GetLength right after it (it rewinds), read
// calls until m_bEof is set, GetPercent between reads, Close. The buffer
// geometry (when a refill happens, what ends a line or a piece at the end of
// the buffered data) decides the line numbers the reader reports, so it must
// stay as it is.
//
// Writing: OpenWrite, Write/WriteLine, Close. A file opened without append is
// written to a temporary file beside it and renamed over the old one by Close,
// so an export that fails half-way leaves the old file as it was; a file still
// open when the object is destroyed is closed then, unless an exception is on
// its way (then the old file stays). Write errors throw CFileException.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CMyFile {
public:
    CMyFile();
    virtual ~CMyFile();
    CMyFile(const CMyFile&) = delete;
    CMyFile& operator=(const CMyFile&) = delete;

    // False when the file cannot be opened, or is no regular file (a pipe or
    // device could block or never end); m_bEof is then set at once. A file
    // that starts with a UTF-16 byte-order mark is read as UTF-8: its text is
    // converted while it is read, the mark dropped. So is a file without a
    // mark whose first character is '<' in UTF-16 (a zero byte beside it), as
    // XML recognises its encoding.
    BOOL OpenRead(const CString& path);
    // The last open read UTF-16 (see OpenRead).
    bool IsUtf16() const { return m_nUtf16 != 0; }
    // The last open failed because the path names no regular file.
    bool OpenFailedForNoFile() const { return m_openError.m_cause == CFileException::invalidFile; }
    // append == 1: write at the end of the file (created when missing);
    // otherwise the file is replaced on Close.
    BOOL OpenWrite(const CString& path, int append);
    // Throws CFileException when a replaced file cannot be put in place.
    BOOL Close();

    // Length in bytes (at most INT_MAX); moves the file position back to the start.
    int GetLength();
    // Read position x 100 / length, 0..100; 0 before GetLength.
    int GetPercent() const;

    // Line ended by CR LF, LF or CR.
    CString ReadLineAny();
    // The CSV import's line: ended by CR LF or a lone LF (a lone CR stays in
    // the line), as a view into the read-ahead buffer that holds until the
    // next read call; NUL bytes come back as blanks. A line longer than the
    // buffered data comes back in parts, `complete` false for all but the
    // last; a CR LF split between two parts is still one line end. The
    // kLineViewSlack bytes behind a view may be read too (their values are
    // unspecified), so that a scan can take whole blocks.
    std::string_view ReadLineView(bool& complete);
    static constexpr size_t kLineViewSlack = 64;
    // From the next read on, every CR of the file that no LF follows is taken
    // as an LF, so that a lone CR ends a line as CR LF and LF do: for text
    // files with old Mac line ends. Set right after OpenRead, which clears it.
    void SetCrLineEnds(bool on) { m_bCrLineEnds = on; }
    // XML text up to and including the next '>'. Line breaks (CR LF, LF and a
    // lone CR) are counted in m_nLines; one inside a tag becomes a blank, one
    // in text comes back as CR LF. NUL bytes become blanks. Without a '>' in
    // the buffered data the whole buffer is the piece. The encoding is
    // accepted for the callers' sake; the file is always scanned byte by byte.
    CString ReadPiece(const char* encoding = "UTF-8");
    // The same into `piece`, whose memory is reused (the XML reader takes
    // millions of pieces in a row).
    void ReadPiece(CString& piece, const char* encoding = "UTF-8");

    BOOL Write(const CString& text);
    BOOL WriteLine(const CString& text);

    // End of file reached (or the file could not be opened); the XML reader
    // also sets it to stop reading.
    int m_bEof = 0;
    // Lines read or written; never reset, callers print it as the line number.
    int m_nLines = 0;
    // The line breaks in front of the end of the last piece as an editor
    // counts them: a CR LF, a lone LF and a lone CR once each. (m_nLines
    // leaves out the second of two LFs, and already holds an LF right behind
    // a piece's '>'.)
    int BreaksThroughPiece() const { return m_nBreaks - m_nBreakAhead; }

private:
    static constexpr int kBufferSize = 65536;
    static constexpr int kReadSize = 32768;

    void Refill(int stepBase);
    void LoneCrsToLineFeeds(char* fresh);
    // Reads the next block of a UTF-16 file into out as UTF-8; returns the bytes written.
    int ReadUtf16(char* out);
    void Consume(int count, int stepBase);
    void AbandonOpenFile() noexcept;
    CFile& Writer() { return m_bReplace ? static_cast<CFile&>(m_replace) : m_file; }

    int64_t m_nLength = 0;  // as last taken by GetLength
    CFile m_file;           // reading and appending
    CSafeFile m_replace;    // writing without append
    bool m_bReplace = false;
    int m_nUncaught = 0;  // exceptions in flight when the replacement was opened

    // Read-ahead data lives in m_buf[m_nStart, m_nStart + m_nFill); it is moved
    // to the front only before a refill, not after every line.
    std::unique_ptr<char[]> m_buf;
    int m_nStart = 0;
    int m_nFill = 0;
    int m_nLastRead = kReadSize;
    bool m_bInTag = false;       // the piece scan stopped between a '<' and its '>'
    int m_nBreaks = 0;           // line breaks of the pieces read, see BreaksThroughPiece
    int m_nBreakAhead = 0;       // 1: the LF behind the last piece's '>' is counted already
    bool m_bEndedOnCr = false;   // the last piece ended on a CR at the end of the buffered data
    bool m_bCrLineEnds = false;  // see SetCrLineEnds

    int m_nUtf16 = 0;          // 0 bytes as they are, 1 UTF-16 little endian, 2 big endian
    int m_nDataStart = 0;      // 2 behind a byte-order mark
    std::string m_utf16Carry;  // bytes of a character that the last block cut
    std::vector<char> m_utf16Raw;
    CFileException m_openError;  // of the last failed open

    int64_t m_nFilePos = 0;  // file position, kept here so that progress needs no system call
    int64_t m_nWritten = 0;
    BOOL m_bOpenResult = FALSE;
    int m_bOpen = 0;
};
