#pragma once
// "Suchen und Ersetzen": the modeless search dialog. It keeps the options, the
// histories and the search position (CSearchState) for the whole program run;
// its window exists only while the dialog is open. Its buttons post a run or
// the closing (m_fnPost) to the view that owns it (the catalogue tree), which
// runs the search (views/SearchCommands.cpp).
//
// The options and histories are kept in "suche.ini" (document/SearchRun.h).

#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "document/SearchRun.h"
#include "platform/CString.h"
#include "platform/Types.h"

class FrameContext;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxTreeCtrl;
class wxTreeItemId;

// Messages to the owner view, handled after the current handler has returned.
inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_START_SEARCH = WM_USER + 10;
inline constexpr int WM_SEARCH_CLOSE = WM_USER + 11;

class CDlgSuche : public CSearchState {
public:
    enum {
        IDD = 231,
        IDC_MATCH_CASE = 1299,
        IDC_ACTION = 1300,
        IDC_SCOPE = 1302,
        IDC_FIELDS = 1303,
        IDC_ALL_FIELDS = 1304,
        IDC_NO_FIELDS = 1305,
        IDC_REPLACE_ALL = 1306,
        IDC_REPLACE = 1307,
        IDC_SEARCH_ALL = 1308,
        IDC_SEARCH = 1309,
        IDC_SEARCH_TEXT = 1423,
        IDC_REPLACE_TEXT = 1424,
        IDC_WHOLE_WORD = 1425,
        IDC_STOP = 1426,
    };

    // frame: the main window's command route and keys (null: none).
    explicit CDlgSuche(FrameContext* frame);
    ~CDlgSuche() override;
    CDlgSuche(const CDlgSuche&) = delete;
    CDlgSuche& operator=(const CDlgSuche&) = delete;

    // Creates the window (owned by the main window) and shows it.
    BOOL CreateModeless();
    wxDialog* GetWindow() const { return m_pWnd.get(); }
    // Closes the window; the object and its members stay.
    void DestroyWindow();

    // Controls -> members (save) or members -> controls.
    void UpdateData(bool save);
    // The current texts lead the histories in "suche.ini".
    void SavePresets();

    // -- handlers ------------------------------------------------------------------------------
    void OnCancel();
    void OnSearch();
    void OnSearchAll();
    void OnReplace();
    void OnReplaceAll();
    void OnSelectAllFields();
    void OnDeselectAllFields();
    void OnClickFieldTree(const wxTreeItemId& item);
    void OnStopSearch();

    // Posts a message to the owner, which sets it (tests replace it).
    std::function<void(int message)> m_fnPost;

    FrameContext* m_pFrame;
    CString m_astrFieldNames[kSearchFieldCount];
    std::vector<CString> m_searchHistory;   // the search combo's list
    std::vector<CString> m_replaceHistory;  // the replacement combo's list

    // The controls while the window exists (the main window may take it with it).
    wxTreeCtrl* m_treeFields = nullptr;
    wxComboBox* m_comboSearch = nullptr;
    wxComboBox* m_comboReplace = nullptr;
    wxCheckBox* m_checkCase = nullptr;
    wxCheckBox* m_checkWords = nullptr;
    wxChoice* m_choiceAction = nullptr;
    wxChoice* m_choiceScope = nullptr;

private:
    bool OnInitDialog();
    void StartRun(int mode);
    void Post(int message);
    void FillFieldTree();
    void SetFieldState(const wxTreeItemId& item, int selected);

    wxWeakRef<wxDialog> m_pWnd;
};
