// The archive extension groups, the product's class names and the new-file
// templates: the byte-level side of the associations.
#pragma once

namespace associations {

constexpr int kGroupCount = 14;
// Group i is switched by byte i of SetupOptions; each text is a run of
// extensions, each beginning with a dot.
extern const char* const kGroupTexts[kGroupCount];
constexpr int kOwnFormatGroup = 0;
constexpr int kZipGroup = 1;
// ".iso": left unticked while another program owns it, and its choice is
// never stored.
constexpr int kIsoGroup = 12;

// Copies the first extension of `groupText` (up to, not including, the next
// dot after its first character) into `out` and returns where the next
// extension begins, or nullptr when this was the last one.
const char* NextExtension(const char* groupText, char* out, int size);

// "Kelvox" or "Kelvox.ZIP", ASCII letters compared without regard to case.
bool IsProductClassName(const char* text);

// ".k00" to ".k99"; `out` needs 5 bytes.
void FormatVolumeExtension(int number, char* out);

// New-file templates of an empty archive. They are stored without their first
// byte, so the program file never carries the archive signatures (a scanner
// would take the program for an archive).
constexpr int kOwnTemplateSize = 20;
constexpr int kZipTemplateSize = 22;
constexpr int kLargestTemplateSize = kZipTemplateSize;
// Writes the template's exact bytes into `out`; returns their count, or 0
// (nothing written) when `size` is too small.
int TemplateBytes(bool ownFormat, unsigned char* out, int size);

}  // namespace associations
