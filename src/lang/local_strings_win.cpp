#include "lang/local_strings.h"

#include "lang/language_file.h"
#include "support/config.h"
#include "support/text.h"
#include "support/program_path.h"
#include "support/product.h"

HINSTANCE ResourceModule = nullptr;
HINSTANCE ProgramInstance = nullptr;

namespace {
char g_stringBuffers[config::kStringBufferCount][config::kStringSize];
int g_stringCounter = 0;
const char kLanguageModuleName[] = KVX_LANGUAGE_MODULE;
}  // namespace

void ExtResource::LoadModule(HINSTANCE programInstance) {
  Unload();
  ProgramInstance = programInstance;
  ResourceModule = programInstance;
  char path[config::kPathSize];
  if (!GetSiblingPath(kLanguageModuleName, path, sizeof(path))) return;
  module_.Reset(LoadLibraryA(path));
  if (module_.IsLoaded()) ResourceModule = module_.Get();
}

void ExtResource::Unload() {
  if (!module_.IsLoaded()) return;
  module_.Free();
  ResourceModule = ProgramInstance;
}

const char* GetLocalString(UINT id) {
  g_stringCounter = (g_stringCounter + 1) % config::kStringBufferCount;
  char* buffer = g_stringBuffers[g_stringCounter];
  buffer[0] = '\0';
  // While a language file is loaded, it translates the program's own strings;
  // the module's strings are used only without one.
  if (!g_languageResources.IsLoaded()) {
    if (LoadStringA(ResourceModule, id, buffer, config::kStringSize) == 0)
      LoadStringA(ProgramInstance, id, buffer, config::kStringSize);
  } else {
    LoadStringA(ProgramInstance, id, buffer, config::kStringSize);
  }
  g_languageResources.TranslateText(buffer, config::kStringSize, buffer, nullptr,
                                    TextKind::String);
  return buffer;
}

void GetOwnString(UINT id, char* destination, int size) {
  destination[0] = '\0';
  LoadStringA(ProgramInstance, id, destination, size);
}
