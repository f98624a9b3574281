#pragma once
// The work file: a format version word (uint32) followed by the catalogue
// (CSetCtrl::Serialize). Format 7 is written; 1 to 7 are read.

#include <cstdint>

#include "model/ArticleFields.h"
#include "model/CSet.h"
#include "platform/CArchive.h"

// The newest format: 7, or the format an article field came with (its row's
// `since`) when that is newer.
constexpr uint32_t WORKFILE_VERSION = kArticleNewestFormat > 7 ? uint32_t(kArticleNewestFormat) : 7;

enum class WorkFileResult : int {
    ok,          // the catalogue now holds what the stream held
    badVersion,  // version word 0 or above 7: nothing was read, nothing changed
};

// Writes the version word 7 and the catalogue.
void StoreWorkFile(CArchive& ar, CSetCtrl& catalog);

// Reads the version word and, for 1 to 7, the catalogue. On success the list
// read replaces the catalogue's nodes (extra nodes and the current node go with
// them), and version, picture folder (from version 2 on) and header are taken
// from the stream. A broken stream throws CArchiveException and leaves the
// catalogue as it was: one cut short, one with bytes behind the header, one
// whose node levels are no tree (see CSetCtrl::Serialize). pVersion, when
// given, receives the version word read.
WorkFileResult LoadWorkFile(CArchive& ar, CSetCtrl& catalog, uint32_t* pVersion = nullptr);

// Saves to a file through a temporary file in the same folder that replaces the
// target only when everything was written (CFileException/CArchiveException on
// failure; the target stays as it was).
void SaveWorkFileAs(const char* path, CSetCtrl& catalog);
