#pragma once
// A work file read from disk straight into a catalogue, for tests and
// benchmarks that check what the program saved. The program itself opens work
// files through its document, which reads the same stream with LoadWorkFile.

#include <cstdint>

#include "model/WorkFile.h"
#include "platform/CArchive.h"
#include "platform/CFile.h"

// Opens and loads a file (CFileException when it cannot be opened).
inline WorkFileResult LoadWorkFileFrom(const char* path, CSetCtrl& catalog, uint32_t* pVersion = nullptr) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) throw error;
    CArchive ar(&file, CArchive::load);
    return LoadWorkFile(ar, catalog, pVersion);
}
