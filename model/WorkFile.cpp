#include "model/WorkFile.h"

#include "platform/CFile.h"

void StoreWorkFile(CArchive& ar, CSetCtrl& catalog) {
    ar << WORKFILE_VERSION;
    catalog.Serialize(ar, int(WORKFILE_VERSION));
}

WorkFileResult LoadWorkFile(CArchive& ar, CSetCtrl& catalog, uint32_t* pVersion) {
    uint32_t version = 0;
    ar >> version;
    if (pVersion) *pVersion = version;
    if (version == 0 || version > WORKFILE_VERSION) return WorkFileResult::badVersion;
    // The nodes are read into a list of their own; the user's catalogue is
    // replaced only when the whole stream could be read, ended with the header
    // and held a tree.
    catalog.LoadCatalog(ar, int(version), CSetCtrl::CatalogLoad::WorkFile);
    return WorkFileResult::ok;
}

void SaveWorkFileAs(const char* path, CSetCtrl& catalog) {
    CSafeFile file;
    CFileException error;
    if (!file.OpenFor(path, &error)) throw error;
    {
        CArchive ar(&file, CArchive::store);
        StoreWorkFile(ar, catalog);
        ar.Close();
    }
    file.Commit();
}
