// The language module kvxlng.dll and the program's localised strings.
#pragma once

#include <windows.h>

#include "support/handles.h"

// Dialogs, the icon, strings and the right-to-left marker come from here: the
// language module while it is loaded, the program's own instance otherwise.
extern HINSTANCE g_resourceModule;
extern HINSTANCE g_programInstance;

// The language module kvxlng.dll while it is loaded.
class LanguageModule {
 public:
  LanguageModule() = default;
  LanguageModule(const LanguageModule&) = delete;
  LanguageModule& operator=(const LanguageModule&) = delete;
  ~LanguageModule() { Unload(); }

  // Loads the module at `path`, a full path (the program's folder's), never
  // by search; without it the program's own resources serve.
  void Load(HINSTANCE programInstance, const char* path);
  // Frees the module, so its file can be deleted. Does nothing when not loaded.
  void Unload();
  bool IsLoaded() const { return module_.IsValid(); }

 private:
  ModuleHandle module_;
};

extern LanguageModule g_languageModule;

// String `id`, translated through the language file, in one of eight rotating
// buffers: it stays intact through the next seven calls.
const char* GetLocalString(UINT id);

// The program's own string `id`, untranslated: the safe fallback of a format
// string whose translation is unusable.
void GetOwnString(UINT id, char* destination, int size);
