#include "document/StartupTimers.h"

#include <cctype>

#include "document/Autosave.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"

namespace startup {

const char* const kRestoreQuestion =
    "Das Programm wurde nicht korrekt beendet.\nMöchten Sie die letzte automatische Sicherung wiederherstellen?"_ansi;

namespace {

// Days since 1 March of year 0 of the proleptic Gregorian calendar (any fixed
// origin does: only differences are used).
long DayNumber(int day, int month, int year) {
    long y = year - (month <= 2 ? 1 : 0);
    long era = y / 400;
    long yoe = y - era * 400;
    long mp = (month + 9) % 12;
    long doy = (153 * mp + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int month, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool Digits(const CString& text, int from, int count, int& value) {
    value = 0;
    for (int i = from; i < from + count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

CString FormatDate(int day, int month, int year) {
    CString s;
    s.Format("%02d.%02d.%04d", day, month, year);
    return s;
}

CString TodayText(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    return FormatDate(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
}

bool ParseDate(const CString& text, int& day, int& month, int& year) {
    int n = text.GetLength();
    if (n < 10) return false;
    if (!Digits(text, 0, 2, day) || !Digits(text, 3, 2, month) || !Digits(text, n - 4, 4, year)) return false;
    return year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
}

int DaysSinceLastSearch(const CString& lastSearch, const CString& today) {
    int d1, m1, y1, d2, m2, y2;
    if (lastSearch.IsEmpty() || !ParseDate(lastSearch, d1, m1, y1) || !ParseDate(today, d2, m2, y2)) return 365;
    return int(DayNumber(d2, m2, y2) - DayNumber(d1, m1, y1));
}

bool IsUpdateCheckDue(int intervalDays, const CString& lastSearch, const CString& today) {
    return intervalDays < DaysSinceLastSearch(lastSearch, today);
}

StartupCheckResult RunStartupChecks(const StartupCheckInput& in, const StartupCheckActions& act) {
    StartupCheckResult r;
    r.lastUpdateSearch = in.lastUpdateSearch;
    r.secondInstance = in.anotherInstanceRunning;

    // an unattended run neither offers nor consumes the restore: it keeps the
    // offer for the next start with a user
    if (!in.anotherInstanceRunning && !in.lastRunEndedNormally && !in.unattended) {
        CString backup = autosave::RestoreCandidate(false, false, in.autosaveCount);
        if (!backup.IsEmpty()) {
            r.restoreOffered = true;
            if (Ui().AfxMessageBox(kRestoreQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES && act.restore) {
                act.restore(backup);
                r.restored = true;
            }
        }
    }
    if (in.anotherInstanceRunning && act.stopAutosave) act.stopAutosave();

    if (act.crashFilesFound && act.crashFilesFound()) {
        r.crashNoticeShown = true;
        if (act.showCrashNotice) act.showCrashNotice();
    }

    // An unattended run never waits on a dialog, and the check offers a newer
    // version in one: the check is left to the next start with a user.
    if (in.autoUpdate && !in.unattended && act.runUpdateCheck &&
        IsUpdateCheckDue(in.updateInterval, in.lastUpdateSearch, in.today)) {
        act.runUpdateCheck();
        r.updateChecked = true;
        r.lastUpdateSearch = in.today;
    }
    return r;
}

}  // namespace startup
