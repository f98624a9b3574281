#include "platform/wx/WxServices.h"

#include "base/CProgressWnd.h"
#include "platform/wx/WxProgressBackend.h"
#include "platform/wx/WxUiServices.h"

namespace pelmora::wx {

void InstallWxServices() {
    SetUi(std::make_unique<WxUiServices>());
    CProgressWnd::SetBackendFactory(&CreateWxProgressBackend);
}

}  // namespace pelmora::wx
