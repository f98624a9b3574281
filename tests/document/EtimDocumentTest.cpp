// The document's ETIM dictionary: "ETIM Datemodell" builds on the dictionary
// file the loads read, and a dictionary file that cannot be read keeps no
// catalogue from loading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "document/CQuirvelDoc.h"
#include "model/CatalogFixture.h"
#include "model/FakeTree.h"
#include "platform/Ansi.h"
#include "platform/CArchive.h"
#include "platform/CFile.h"
#include "platform/DocView.h"
#include "platform/UiServices.h"
#include "reader/EtimDictionary.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

// The dictionary a load before left in memory, put in place without a load.
struct DocInternals {
    static EtimDictionary& Etim(CQuirvelDoc& doc) { return doc.m_etim; }
};

namespace {

using Kind = ScriptedUi::Kind;

std::string FreshUserFolder() {
    std::string dir = testenv::MakeTempDir("user");
    setenv("PELMORA_USER_DIR", dir.c_str(), 1);
    return dir;
}

// The dictionary file a build before left: a feature, a value and a unit.
void WriteBuiltBefore(const std::string& path) {
    auto d = std::make_unique<EtimDictionary>();
    d->m_astrFeatures[7] = "Farbe";
    d->m_astrValues[153] = "rot";
    d->m_astrUnitsEu57[22] = "Ampere";
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    d->Write(ar);
    ar.Close();
    file.Close();
}

std::unique_ptr<EtimDictionary> ReadDictionary(const std::string& path) {
    auto d = std::make_unique<EtimDictionary>();
    CString why;
    EXPECT_EQ(d->LoadFile(path.c_str(), why), EtimDictionary::FileState::Loaded) << why;
    return d;
}

// A document with a tree, as the tree view gives it one.
struct DocWithTree {
    DocWithTree() {
        doc.SetCatalogTree(&tree);
        doc.RebuildCatalogTree();
    }
    ~DocWithTree() { doc.SetCatalogTree(nullptr); }
    FakeTree tree;
    CQuirvelDoc doc;
};

// Counts the refreshes the document gives its views.
struct CountingView : CView {
    void OnInitialUpdate() override { ++refreshed; }
    int refreshed = 0;
};

// The reader fixture with ETIM codes, in a folder of its own.
std::string EtimCatalogue() {
    const std::string path = testenv::MakeTempDir("etimload") + "/katalog.xml";
    testenv::WriteFile(path, testenv::ReadFile(std::string(TEST_SOURCE_DIR) + "/reader/fixtures/catalog_12.xml"));
    return path;
}

// The ETIM block of the fixture's article with the class EC000029.
C_BME_Product_Features* EtimBlock(CSetCtrl& catalog) {
    for (CSet* p = catalog.Head(); p; p = p->Next()) {
        if (p->m_nType != NODE_ARTICLE || p->m_product.m_features.m_nCount == 0) continue;
        C_BME_Product_Features* block = p->m_product.m_features.GetAt(0);
        if (block && block->m_strReferenceFeatureSystemName.Left(4) == "ETIM") return block;
    }
    return nullptr;
}

}  // namespace

// Reading only the units right after the start (nothing loaded), or after
// the dictionary in memory came from somewhere else: the features and values
// of the user's dictionary file stay in it.
TEST(DocEtim, BuildingStartsFromTheDictionaryFile) {
    ScopedUi<ScriptedUi> ui;
    const std::string user = FreshUserFolder();
    const std::string mod = user + "/ETIM.mod";
    const std::string units = testenv::MakeTempDir("tables") + "/ETIM UNIT.csv";
    testenv::WriteFile(units, "ID;TEXT\r\nEU570022;A\r\nEU000001;Meter\r\n");
    for (bool heldOther : {false, true}) {
        SCOPED_TRACE(heldOther ? "another dictionary in memory" : "right after the start");
        WriteBuiltBefore(mod);
        ui->Clear();
        CQuirvelDoc doc;
        if (heldOther) {
            DocInternals::Etim(doc).m_astrFeatures[7] = "aus dem Speicher";
            DocInternals::Etim(doc).m_astrFeatures[8] = "fremd";
        }
        ui->ChoosePath(units.c_str());  // the units; the other four tables are cancelled
        doc.OnBuildEtimDictionary();
        auto boxes = ui->CallsOf(Kind::MessageBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, CString("'") + mod.c_str() + "' ETIM Merkmal Datei wurde gespeichert.");
        auto back = ReadDictionary(mod);
        EXPECT_EQ(back->m_astrUnitsEu57[22], "A");
        EXPECT_EQ(back->m_astrUnitsEu00[1], "Meter");
        EXPECT_EQ(back->m_astrFeatures[7], "Farbe");
        EXPECT_EQ(back->m_astrValues[153], "rot");
        EXPECT_EQ(back->m_astrFeatures[8], "");
        // the document translates with what the file now holds
        EXPECT_EQ(doc.Etim().m_astrFeatures[7], "Farbe");
    }

    // a dictionary file that cannot be read: the user hears so before the
    // first table, and the build starts from nothing
    testenv::WriteFile(mod, "kaputt");
    ui->Clear();
    CQuirvelDoc doc;
    DocInternals::Etim(doc).m_astrFeatures[7] = "aus dem Speicher";
    ui->ChoosePath(units.c_str());
    doc.OnBuildEtimDictionary();
    ASSERT_FALSE(ui->Calls().empty());
    EXPECT_EQ(ui->Calls()[0].kind, Kind::MessageBox);
    EXPECT_EQ(ui->Calls()[0].text,
              CString("'") + mod.c_str() +
                  "' ETIM Merkmal Datei konnte nicht gelesen werden: die Datei ist unvollständig oder "
                  "beschädigt.\nDas ETIM Datenmodell wird ohne ihren Inhalt aufgebaut."_ansi);
    auto back = ReadDictionary(mod);
    EXPECT_EQ(back->m_astrUnitsEu57[22], "A");
    EXPECT_EQ(back->m_astrFeatures[7], "");
}

// A damaged or empty dictionary file: the catalogue loads without ETIM texts
// (the codes stay, also where the dictionary in memory had texts for them),
// the message list names the file and why it could not be read, no error
// dialog blames the catalogue, and the views show what the document holds.
TEST(DocEtim, DictionaryFileThatCannotBeReadLoadsTheCatalogueWithoutEtimTexts) {
    const std::string catalogue = EtimCatalogue();
    std::string cut;  // a dictionary cut short
    {
        const std::string full = testenv::MakeTempDir("etimfull") + "/ETIM.mod";
        WriteBuiltBefore(full);
        cut = testenv::ReadFile(full).substr(0, 5000);
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "die Datei ist leer"},
        {"cut short", cut, "die Datei ist unvollständig oder beschädigt"_ansi},
        {"no dictionary at all", "Dies ist kein ETIM-Modell, sondern Text.\n",
         "die Datei ist unvollständig oder beschädigt"_ansi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedUi<ScriptedUi> ui;
        const std::string mod = FreshUserFolder() + "/ETIM.mod";
        testenv::WriteFile(mod, c.bytes);
        DocWithTree d;
        CountingView view;
        view.AttachDocument(&d.doc);
        DocInternals::Etim(d.doc).m_astrClasses[29] = "Wippschalter";  // from a load before

        ui->ChoosePath(catalogue.c_str());
        d.doc.OnLoadBmecat();
        EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());
        EXPECT_GT(d.doc.Catalogue().NodeCount(), 1);
        EXPECT_EQ(view.refreshed, 1);
        EXPECT_TRUE(d.doc.IsModified());
        C_BME_Product_Features* block = EtimBlock(d.doc.EditCatalogue());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->m_strReferenceFeatureGroupId, "EC000029");
        EXPECT_EQ(block->m_featureList.GetAt(0)->m_strFName, "EF000007");
        auto lists = ui->CallsOf(Kind::MessageList);
        ASSERT_EQ(lists.size(), 1u);
        const CString line = CString(mod.c_str()) + " ETIM-Merkmalsdatei konnte nicht gelesen werden: " + c.why +
                             ". Der Katalog wurde ohne ETIM-Texte geladen.\r\n";
        EXPECT_NE(lists[0].text.Find(line), -1) << lists[0].text.str();
    }
}

// Whatever else breaks a load off (here the message list cannot be shown):
// the error is told, and the views show what the catalogue holds, which
// counts as a change.
TEST(DocEtim, ALoadBrokenOffStillShowsWhatTheCatalogueHolds) {
    struct FailingList : ScriptedUi {
        void ShowMessageList(const CString& heading, const CString& text) override {
            ScriptedUi::ShowMessageList(heading, text);
            throw std::runtime_error("the list cannot be shown");
        }
    };
    ScopedUi<FailingList> ui;
    FreshUserFolder();  // no ETIM.mod: the load has a message
    DocWithTree d;
    CountingView view;
    view.AttachDocument(&d.doc);
    ui->ChoosePath(EtimCatalogue().c_str());
    d.doc.OnLoadBmecat();
    auto errors = ui->CallsOf(Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 205);
    EXPECT_GT(d.doc.Catalogue().NodeCount(), 1);
    EXPECT_EQ(view.refreshed, 1);
    EXPECT_TRUE(d.doc.IsModified());
}
