#pragma once
// The MariaDB server of this test program, started by its main before the
// first test and stopped after the last.

#include <string>

#include "export/CModulMDB.h"
#include "export/DatabaseExport.h"
#include "model/CatalogFixture.h"
#include "model/catalogue.h"
#include "support/MariaDbServer.h"
#include "support/TestEnv.h"

MariaDbServer& TestServer();

// A new empty database on the test server; its name.
std::string NewDatabase(const std::string& name);

// One article a row, numbered A0, A1, ...
inline void Articles(CSetCtrl& catalog, int count) {
    fixture::Append(catalog, {NODE_ROOT, 0, "", "", 1});
    for (int i = 0; i < count; ++i)
        fixture::Append(catalog, {NODE_ARTICLE, 1, testenv::Numbered("A", i).c_str(), "", 1});
}

// The database export of catalog into a server, its columns chosen by dialog.
inline DatabaseExportContext ServerContext(CSetCtrl& catalog, CBMECatData& fields, CModulMDB::DialogRunner dialog) {
    DatabaseExportContext ctx;
    ctx.columnDialog = std::move(dialog);
    ctx.catalog = &catalog;
    ctx.fields = &fields;
    ctx.fileDatabase = false;
    return ctx;
}
