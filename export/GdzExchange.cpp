/*
 * Implements the GDZ write and read commands and the import of dropped record blocks. Both
 * commands set checkpoint 6206, ask for a file through ChooseFile, find the catalogue root that
 * has a tree item, and then hand the file to CSerializeGaebDatanorm or ReadAndImportGdz.
 * File-system errors are shown with the system's own text; other exceptions go to the program's
 * error report.
 */
#include "export/GdzExchange.h"

#include <exception>

#include "base/CIniEx.h"
#include "base/ErrorReport.h"
#include "base/Settings.h"
#include "model/SerializeGaebDatanorm.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace {

constexpr int kGdzCheckpoint = 6206;

// The file dialog of both commands; the chosen file's folder is remembered at once.
CString ChooseFile(const GdzCommandContext& c, bool save) {
    FileDialogRequest request;
    request.save = save;
    request.defaultExt = "gdz";
    request.fileName = "*.gdz";
    request.filter = kGdzFilter;
    request.overwritePrompt = false;
    request.mustExist = !save;
    if (c.mainSettings) settings::GetText(*c.mainSettings, settings::Id::FolderGdz, request.folder);
    FileDialogResult chosen = Ui().FileDialog(request);
    // A cancelled dialog or an empty path gives an empty string, which both commands treat as
    // cancelled.
    if (!chosen.ok || chosen.path.IsEmpty()) return CString();
    if (c.mainSettings) {
        settings::SetText(*c.mainSettings, settings::Id::FolderGdz, paths::DirName(chosen.path));
        // The folder is saved before the file is used, so it is remembered even when the write or
        // read then fails.
        c.mainSettings->WriteFile();
    }
    return chosen.path;
}

}  // namespace

CSet* GdzRootNode(CSetCtrl& catalog) {
    for (CSet& node : catalog.Nodes())
        if (node.m_nType == NODE_ROOT && node.m_hItem) return &node;
    return nullptr;
}

int WriteGdzCommand(const GdzCommandContext& c) {
    SetCheckpoint(kGdzCheckpoint);
    CString path = ChooseFile(c, true);
    if (path.IsEmpty()) return 0;
    int written = 0;
    try {
        CSet* root = c.catalog && c.tree ? GdzRootNode(*c.catalog) : nullptr;
        // No root: the command returns 0 without a message, the same as a cancelled dialog.
        if (!root) return 0;
        CSerializeGaebDatanorm serializer;
        written = serializer.WriteGdzFile(path, c.tree, root->m_hItem);
        // A negative count from the serializer means that the file could not be opened for
        // writing.
        if (written < 0) {
            Ui().AfxMessageBox(kGdzNotWritableMessage, MB_OK);
        } else {
            CString text;
            text.Format(kGdzWrittenMessage, written);
            Ui().AfxMessageBox(text, MB_OK);
        }
    } catch (const CFileException& e) {
        // the file system's reason (a full disk, a refused target) is no program error
        Ui().AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
        written = -1;
    } catch (const std::exception&) {
        Ui().ShowError(ErrorCodes::kGdzWrite, ErrorTexts::kGdzWrite);
        written = -1;
    }
    // The checkpoint is set again after the serializer's work.
    SetCheckpoint(kGdzCheckpoint);
    return written;
}

int ReadGdzCommand(const GdzCommandContext& c) {
    SetCheckpoint(kGdzCheckpoint);
    CString path = ChooseFile(c, false);
    if (path.IsEmpty()) return 0;
    try {
        CSet* root = c.catalog && c.tree ? GdzRootNode(*c.catalog) : nullptr;
        if (!root) return 0;
        CFile file;
        CFileException error;
        // Other programs may read the file but not write it while it is open here.
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
            Ui().AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
            return 0;
        }
        // everything is read before anything is imported: a damaged file changes nothing
        int imported = 0;
        try {
            CArchive ar(&file, CArchive::load);
            // the caller's refresh builds the new nodes' items
            imported = ReadAndImportGdz(ar, *c.catalog, nullptr, root);
        } catch (const CArchiveException&) {
            // A damaged file returns before the imported callback and the count message.
            Ui().AfxMessageBox(kGdzDamagedMessage, MB_OK);
            return 0;
        }
        // The callback runs only when nodes were added, so an empty file causes no refresh.
        if (imported > 0 && c.imported) c.imported();
        // also a file without a group or article is answered: nothing else shows it was read
        CString text;
        text.Format(kGdzReadMessage, imported);
        Ui().AfxMessageBox(text, MB_OK);
        return imported;
    } catch (const CFileException& e) {
        Ui().AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
        return 0;
    } catch (const std::exception&) {
        Ui().ShowError(ErrorCodes::kGdzRead, ErrorTexts::kGdzRead);
        return 0;
    }
}

int ImportDroppedRecords(CSetCtrl& catalog, ITreeCtrl* tree, HTREEITEM hTarget,
                         const std::vector<unsigned char>& block) {
    // An item without a node, or no tree at all, inserts nothing and shows no message.
    CSet* target = tree && hTarget ? tree->GetItemData(hTarget) : nullptr;
    if (!target) return 0;
    try {
        // The block is read in place; unlike the read command, the tree is passed on so the
        // inserted nodes get their items at once.
        CMemFile mem(block.data(), block.size());
        CArchive ar(&mem, CArchive::load);
        return ReadAndImportGdz(ar, catalog, tree, target);
    } catch (const CArchiveException&) {
        Ui().AfxMessageBox(kDroppedRecordsDamagedMessage, MB_OK);
        return 0;
    }
}
