// clang-format off
#include <initguid.h>
#include <oleacc.h>
// clang-format on

#include "forms/win32/native.h"

namespace forms {
namespace {

IAccPropServices* Services() {
  IAccPropServices* services = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
    return nullptr;
  }
  return services;
}

}  // namespace

// Screen readers take a control's name from the system's accessibility layer; the edit boxes
// have no text of their own that could name them.
void TControl::SetAccessibleName(const String& name) {
  native_->accessibleName = name;
  IAccPropServices* services = Services();
  // Without the service the control keeps the name the system gives it.
  if (services == nullptr) return;
  const std::wstring wide = win32::Wide(name);
  services->SetHwndPropStr(native_->hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                           PROPID_ACC_NAME, wide.c_str());
  services->Release();
}

namespace win32 {

void ForgetAccessibleName(HWND hwnd) {
  IAccPropServices* services = Services();
  if (services == nullptr) return;
  MSAAPROPID name = PROPID_ACC_NAME;
  services->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
  services->Release();
}

}  // namespace win32
}  // namespace forms
