#include "lang/local_strings.h"

#include "lang/language_file.h"
#include "support/config.h"
#include "support/paths.h"

HINSTANCE g_resourceModule = nullptr;
HINSTANCE g_programInstance = nullptr;

namespace {
char g_stringBuffers[config::kStringBufferCount][config::kStringSize];
int g_stringCounter = 0;
}  // namespace

void LanguageModule::Load(HINSTANCE programInstance, const char* path) {
  Unload();
  g_programInstance = programInstance;
  g_resourceModule = programInstance;
  // A bare name would be looked for along the search path.
  if (!IsFullPath(path)) return;
  module_.Reset(LoadLibraryA(path));
  if (module_.IsValid()) g_resourceModule = module_.Get();
}

void LanguageModule::Unload() {
  if (!module_.IsValid()) return;
  (void)module_.Close();  // a module that will not go is no outcome either
  g_resourceModule = g_programInstance;
}

const char* GetLocalString(UINT id) {
  g_stringCounter = (g_stringCounter + 1) % config::kStringBufferCount;
  char* buffer = g_stringBuffers[g_stringCounter];
  buffer[0] = '\0';
  // While a language file is loaded, it translates the program's own strings;
  // the module's strings are used only without one.
  if (!g_languageResources.IsLoaded()) {
    if (LoadStringA(g_resourceModule, id, buffer, config::kStringSize) == 0)
      LoadStringA(g_programInstance, id, buffer, config::kStringSize);
  } else {
    LoadStringA(g_programInstance, id, buffer, config::kStringSize);
  }
  g_languageResources.TranslateText(buffer, config::kStringSize, buffer, nullptr,
                                    TextKind::String);
  return buffer;
}

void GetOwnString(UINT id, char* destination, int size) {
  destination[0] = '\0';
  LoadStringA(g_programInstance, id, destination, size);
}
