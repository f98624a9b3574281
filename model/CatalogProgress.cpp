/*
 * Keeps no window: the constructor leaves the handle null and SetPos ignores the position.
 */
#include "model/CatalogProgress.h"

CatalogProgress::CatalogProgress(const char*) : m_pWnd(nullptr) {}
CatalogProgress::~CatalogProgress() = default;
void CatalogProgress::SetPos(int) {}
