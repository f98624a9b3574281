#pragma once
// The progress window shown while the catalogue is written or read: no parent,
// range 0 to 100, 300 pixels wide. It only shows the position; nothing is
// dispatched and the work cannot be cancelled.

class CatalogProgress {
public:
    explicit CatalogProgress(const char* title);
    ~CatalogProgress();
    CatalogProgress(const CatalogProgress&) = delete;
    CatalogProgress& operator=(const CatalogProgress&) = delete;
    void SetPos(int percent);

private:
    void* m_pWnd;
};
