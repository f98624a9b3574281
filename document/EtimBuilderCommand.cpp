// The service command "ETIM Datemodell": the document hands its dictionary,
// its settings and its batch error log to the builder (export/EtimBuilder.h).
// The build starts from the dictionary file the loads read and is written
// where the next BMEcat load looks first: the per-user folder's ETIM.mod.

#include "document/CQuirvelDoc.h"
#include "export/EtimBuilder.h"
#include "platform/BusyGuard.h"
#include "platform/Paths.h"

void CQuirvelDoc::OnBuildEtimDictionary() {
    BusyGuard busy;
    paths::UserFolder(true);
    EtimBuildOptions options;
    options.mainSettings = m_ini.get();
    if (m_batch.Log().IsOpen()) options.errorLog = [this](const CString& text) { m_batch.Log().WriteLine(text); };
    options.target = EtimDictionary::UserDictionaryPath();
    // the dictionary the loads read, not whatever the last load left in memory
    options.base = EtimDictionary::DictionaryPath();
    options.mappingDialog = m_services.csvMapping;
    BuildEtimDictionary(m_etim, options);
}
