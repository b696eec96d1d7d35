// The language file uninstall.lng: found beside the program (or at a given
// path), its message section read once at start-up, and the decision on
// right-to-left layout. The section's bytes are handled by MessageSection.
#pragma once

#include <cstdint>

#include "lang/message_section.h"

struct HWND__;

class LanguageResources {
 public:
  LanguageResources() = default;
  LanguageResources(const LanguageResources&) = delete;
  LanguageResources& operator=(const LanguageResources&) = delete;

  // Loads the message section of the file at `path`, a full path (a bare
  // name loads nothing), and decides on right-to-left layout. Runs once.
  void Init(const char* path);
  bool IsLoaded() const { return section_.IsLoaded(); }

  // Writes the translation of `text` into `destination` (`size` bytes, always
  // terminated, cut when longer), or the text itself when there is none.
  // `destination` may be `text` itself. `context` may be null.
  void TranslateText(char* destination, int size, const char* text, const char* context,
                     TextKind kind) const {
    section_.TranslateText(destination, size, text, context, kind);
  }

  // Dialogs are to be laid out right to left.
  bool rightToLeft = false;

  // Dialog localisation (the window is an HWND).
  // Adds right-to-left layout to the window's extended style when asked for.
  void ApplyRightToLeft(HWND__* window) const;
  // The width and height percentages of the dialog's scale entry; true when
  // the dialog is to be scaled (they are not both 100).
  bool GetDialogScale(const char* dialogName, int32_t* widthPercent,
                      int32_t* heightPercent) const;
  // Translates the title and the direct children's texts, and scales the
  // dialog and those children by the dialog's scale entry.
  void LocaliseDialog(HWND__* dialog, const char* dialogName) const;

 private:
  void ReadMessageSection(const char* path);
  void DetectRightToLeft();

  MessageSection section_;
};

extern LanguageResources g_languageResources;
