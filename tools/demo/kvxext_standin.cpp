// The demo's stand-in for the shell extension kvxext.dll: an in-process COM
// server that serves no class. Setup only registers the file; should a shell
// load it, it declines every request and may be unloaded at any time.
#include <windows.h>

STDAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* object) {
  if (object != nullptr) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return S_OK; }
