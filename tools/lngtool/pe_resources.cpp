/*
 * Reads a Windows program's translatable texts from its file bytes. Image checks the MZ and PE
 * headers, finds the resource directory and maps RVAs onto file offsets through the section table.
 * ReadDirectory and FirstLanguageData walk the directory's type, name and language levels.
 * ParseStringBlock and ParseDialogTemplate decode the data through a Cursor that checks bounds.
 * ReadProgramResources drives these steps: it calls Image::Open before any lookup, visits only
 * string and dialog types, and sorts the strings by id at the end.
 */
#include "tools/lngtool/pe_resources.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace lngtool {

namespace {

// Only these two resource types are visited; ReadProgramResources skips every other type, and
// every named type.
const uint32_t kTypeDialog = 5;
const uint32_t kTypeString = 6;
const uint32_t kDialogSetFont = 0x40;  // DS_SETFONT; DS_SHELLFONT includes it
// Directories may share subdirectories, so a small hostile file can name
// billions of resources; no program has more than this many.
const size_t kResourceLimit = 65536;

// Little-endian reads with no bounds check: the caller must already know that 2 or 4 bytes are
// there. For example, bytes 0x34 0x12 give 0x1234.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads forward through one resource; the first read past the end marks the
// cursor failed and every later read gives zeros.
class Cursor {
 public:
  Cursor(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  bool Failed() const { return failed_; }
  size_t Position() const { return position_; }

  // Written as count > size_ - position_ so that a huge count cannot wrap position_ + count.
  // position_ therefore never passes size_, and once failed_ is set the position stops moving.
  bool Take(size_t count) {
    if (failed_ || count > size_ - position_) {
      failed_ = true;
      return false;
    }
    position_ += count;
    return true;
  }
  // Reads the bytes Take has just stepped over; on failure it gives 0, so a length or count read
  // past the end becomes 0 and ends the caller's loops.
  uint16_t U16() { return Take(2) ? Word(data_ + position_ - 2) : 0; }
  uint32_t U32() { return Take(4) ? Dword(data_ + position_ - 4) : 0; }
  // Items of a dialog template start on 32-bit boundaries of the template.
  void AlignTo4() {
    // position_ counts from the start of the data, which is the template start. Position 6 gives
    // padding 2 and position 8 gives 0. Padding that runs past the end fails the cursor.
    const size_t padding = (4 - position_ % 4) % 4;
    Take(padding);
  }
  // A NUL-terminated UTF-16 text.
  std::u16string Text() {
    std::u16string text;
    // On failure it returns the characters read so far, so callers must check Failed rather than
    // trust the text.
    for (;;) {
      const uint16_t c = U16();
      if (failed_ || c == 0) return text;
      text.push_back(static_cast<char16_t>(c));
    }
  }
  // A text or, after 0xFFFF, a 16-bit ordinal; 0x0000 alone is neither.
  struct TextOrOrdinal {
    bool isText;
    bool isOrdinal;
    uint16_t ordinal;
    std::u16string text;
  };
  TextOrOrdinal TextOrOrdinalField() {
    TextOrOrdinal field{false, false, 0, {}};
    // The first word is peeked with Word, not read with Take, so its two bytes must be checked
    // here first.
    if (failed_ || size_ - position_ < 2) {
      failed_ = true;
      return field;
    }
    const uint16_t first = Word(data_ + position_);
    // Three forms: 0x0000 takes one word and sets neither flag; 0xFFFF takes the ordinal that
    // follows; any other word is the first character of a text, so Text reads from that word on.
    if (first == 0x0000) {
      Take(2);
    } else if (first == 0xFFFF) {
      Take(2);
      field.isOrdinal = true;
      field.ordinal = U16();
    } else {
      field.isText = true;
      field.text = Text();
    }
    return field;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t position_ = 0;
  bool failed_ = false;
};

// Control class ordinals 0x80 to 0x85 give their names; any other gives "#" and its decimal value,
// so 0x86 gives "#134".
std::u16string PredefinedClass(uint16_t ordinal) {
  switch (ordinal) {
    case 0x80: return u"BUTTON";
    case 0x81: return u"EDIT";
    case 0x82: return u"STATIC";
    case 0x83: return u"LISTBOX";
    case 0x84: return u"SCROLLBAR";
    case 0x85: return u"COMBOBOX";
    default: {
      std::u16string name = u"#";
      for (char digit : std::to_string(ordinal)) name.push_back(static_cast<char16_t>(digit));
      return name;
    }
  }
}

// The loaded image as the resource code sees it: relative virtual addresses
// mapped onto the file through the section table.
class Image {
 public:
  explicit Image(const std::vector<unsigned char>& file) : file_(file) {}

  bool Open(std::string* error) {
    const size_t size = file_.size();
    if (size < 0x40 || file_[0] != 'M' || file_[1] != 'Z') {
      *error = "not a Windows program (no MZ header)";
      return false;
    }
    // The offset of the PE signature is the dword at 0x3C. The check size - pe < 24 keeps the
    // signature and the 20-byte COFF header inside the file, so the reads at coff + 2 and coff +
    // 16 below stay in range.
    const uint32_t pe = Dword(&file_[0x3C]);
    if (pe > size || size - pe < 24 || file_[pe] != 'P' || file_[pe + 1] != 'E' ||
        file_[pe + 2] != 0 || file_[pe + 3] != 0) {
      *error = "not a PE image (no PE signature)";
      return false;
    }
    const size_t coff = pe + 4;
    const uint16_t sectionCount = Word(&file_[coff + 2]);
    const uint16_t optionalSize = Word(&file_[coff + 16]);
    const size_t optional = coff + 20;
    // At least 2 bytes are needed so that the magic word can be read.
    if (optionalSize < 2 || optional + optionalSize > size) {
      *error = "damaged PE image (optional header outside the file)";
      return false;
    }
    const uint16_t magic = Word(&file_[optional]);
    size_t directoryCountAt = 0;
    size_t directoriesAt = 0;
    // In the PE format, 0x10B marks PE32 and 0x20B marks PE32+. The PE32+ header is 16 bytes
    // longer before the directory count, hence 92/96 against 108/112.
    if (magic == 0x10B) {
      directoryCountAt = optional + 92;
      directoriesAt = optional + 96;
    } else if (magic == 0x20B) {
      directoryCountAt = optional + 108;
      directoriesAt = optional + 112;
    } else {
      *error = "not a PE32 or PE32+ image (unknown optional header)";
      return false;
    }
    // The resource directory is data directory 2.
    const size_t optionalEnd = optional + optionalSize;
    // Entry 2 sits 16 bytes into the directories. It is read only when the header declares more
    // than two entries and three 8-byte entries fit inside the optional header; otherwise
    // resourceRva_ stays 0 and the image counts as having no resources.
    if (directoryCountAt + 4 <= optionalEnd && Dword(&file_[directoryCountAt]) > 2 &&
        directoriesAt + 3 * 8 <= optionalEnd) {
      resourceRva_ = Dword(&file_[directoriesAt + 16]);
    }
    // The section table follows the optional header directly, 40 bytes per section. VirtualAddress
    // is at 12, SizeOfRawData at 16 and PointerToRawData at 20.
    const size_t sections = optionalEnd;
    if (sections + static_cast<size_t>(sectionCount) * 40 > size) {
      *error = "damaged PE image (section table outside the file)";
      return false;
    }
    for (uint16_t i = 0; i < sectionCount; ++i) {
      const unsigned char* s = &file_[sections + static_cast<size_t>(i) * 40];
      sections_.push_back({Dword(s + 12), Dword(s + 16), Dword(s + 20)});
    }
    return true;
  }

  bool HasResources() const { return resourceRva_ != 0; }

  // The file bytes at `rva` .. `rva` + `length`, or null when they are not
  // all inside one section's data in the file.
  const unsigned char* At(uint64_t rva, uint64_t length) const {
    // The first section whose raw data holds the whole range wins. The size used is the raw size,
    // so bytes that exist only in memory are not found. For example, VA 0x1000, raw size 0x200 and
    // raw offset 0x400 map RVA 0x1010 to file offset 0x410. The 64-bit arithmetic keeps rva +
    // length from wrapping.
    for (const Section& s : sections_) {
      if (rva < s.virtualAddress) continue;
      const uint64_t inside = rva - s.virtualAddress;
      if (inside >= s.rawSize || length > s.rawSize - inside) continue;
      const uint64_t offset = s.rawOffset + inside;
      // A section whose raw data runs past the end of a truncated file gives null at once; no
      // other section is tried.
      if (offset > file_.size() || length > file_.size() - offset) return nullptr;
      return file_.data() + offset;
    }
    return nullptr;
  }
  // Offsets inside the resource directory count from its start.
  const unsigned char* Resource(uint64_t offset, uint64_t length) const {
    // The resource-relative offset is added to the directory's RVA in 64 bits, so a large offset
    // cannot wrap into a valid range.
    return At(resourceRva_ + offset, length);
  }

 private:
  struct Section {
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
  };
  const std::vector<unsigned char>& file_;
  std::vector<Section> sections_;
  uint32_t resourceRva_ = 0;
};

// A named entry has id 0. offset has its high bit cleared, counts from the directory start, and
// points at a subdirectory when isDirectory is set and at a 16-byte data entry otherwise.
struct DirectoryEntry {
  bool named;
  std::u16string name;
  uint32_t id;
  bool isDirectory;
  uint32_t offset;
};

bool ReadDirectory(const Image& image, uint32_t offset, std::vector<DirectoryEntry>* entries,
                   std::string* error) {
  entries->clear();
  const unsigned char* header = image.Resource(offset, 16);
  if (!header) {
    *error = "damaged resource directory (outside the file)";
    return false;
  }
  // The header's last two words count the named entries and the id entries. Their 8-byte entries
  // follow the 16-byte header in one list.
  const uint32_t count = static_cast<uint32_t>(Word(header + 12)) + Word(header + 14);
  const unsigned char* list = image.Resource(offset, 16 + static_cast<uint64_t>(count) * 8);
  if (!list) {
    *error = "damaged resource directory (entries outside the file)";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* e = list + 16 + static_cast<size_t>(i) * 8;
    const uint32_t nameField = Dword(e);
    const uint32_t dataField = Dword(e + 4);
    // The high bit of the name field means the name is a string at the given offset; the high bit
    // of the data field means a subdirectory.
    DirectoryEntry entry{(nameField & 0x80000000u) != 0,
                         {},
                         nameField,
                         (dataField & 0x80000000u) != 0,
                         dataField & 0x7FFFFFFFu};
    if (entry.named) {
      const uint32_t at = nameField & 0x7FFFFFFFu;
      // A name is a length word followed by that many UTF-16 units, with no NUL. The units are
      // fetched only after the length is known to be readable.
      const unsigned char* length = image.Resource(at, 2);
      const unsigned char* chars =
          length ? image.Resource(at + 2ull, 2ull * Word(length)) : nullptr;
      if (!chars) {
        *error = "damaged resource directory (a name outside the file)";
        return false;
      }
      for (uint16_t k = 0; k < Word(length); ++k)
        entry.name.push_back(static_cast<char16_t>(Word(chars + 2 * k)));
      entry.id = 0;
    }
    entries->push_back(entry);
  }
  return true;
}

// The data of the first language of a named resource.
bool FirstLanguageData(const Image& image, const DirectoryEntry& nameEntry,
                       const unsigned char** data, uint32_t* size, std::string* error) {
  // This is the third level. Subdirectory entries are skipped, and the first data entry is taken.
  // If that entry or its data falls outside the file, the result is an error, even when a later
  // language would be readable.
  if (!nameEntry.isDirectory) {
    *error = "damaged resource directory (no language level)";
    return false;
  }
  std::vector<DirectoryEntry> languages;
  if (!ReadDirectory(image, nameEntry.offset, &languages, error)) return false;
  for (const DirectoryEntry& language : languages) {
    if (language.isDirectory) continue;
    const unsigned char* dataEntry = image.Resource(language.offset, 16);
    if (!dataEntry) break;
    *size = Dword(dataEntry + 4);
    *data = image.At(Dword(dataEntry), *size);
    if (!*data) break;
    return true;
  }
  *error = "damaged resource directory (resource data outside the file)";
  return false;
}

std::string Describe(const DirectoryEntry& entry) {
  // Builds the error message form: "#" and the id, or the name with non-ASCII units shown as '?'.
  if (!entry.named) return "#" + std::to_string(entry.id);
  std::string ascii;
  for (char16_t c : entry.name) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return ascii;
}

}  // namespace

bool ParseStringBlock(const unsigned char* data, size_t size, uint32_t block,
                      std::vector<ResourceString>* out, std::string* error) {
  // Blocks 1 to 4096 cover ids 0 to 65535.
  if (block == 0 || block > 4096) {
    *error = "string block number " + std::to_string(block) + " out of range";
    return false;
  }
  Cursor cursor(data, size);
  // Each of the 16 entries is a length word followed by that many UTF-16 units. Entry 3 of block 2
  // gets id (2 - 1) * 16 + 3 = 19. On an error, the strings from earlier entries stay appended to
  // out.
  for (uint32_t i = 0; i < 16; ++i) {
    const uint16_t length = cursor.U16();
    std::u16string text;
    for (uint16_t k = 0; k < length && !cursor.Failed(); ++k)
      text.push_back(static_cast<char16_t>(cursor.U16()));
    if (cursor.Failed()) {
      *error = "string block " + std::to_string(block) + " ends inside a string";
      return false;
    }
    if (!text.empty()) out->push_back({(block - 1) * 16 + i, text});
  }
  return true;
}

bool ParseDialogTemplate(const unsigned char* data, size_t size, DialogResource* out,
                         std::string* error) {
  Cursor cursor(data, size);
  const uint16_t first = cursor.U16();
  const uint16_t second = cursor.U16();
  // A DIALOGEX begins with version 1 and the signature 0xFFFF. A DIALOG begins with its style
  // dword, low word first, so the two words rebuild the style at 579.
  out->extended = first == 1 && second == 0xFFFF;
  uint32_t style = 0;
  uint16_t count = 0;
  if (out->extended) {
    cursor.U32();  // help id
    cursor.U32();  // extended style
    style = cursor.U32();
    count = cursor.U16();
  } else {
    style = first | (static_cast<uint32_t>(second) << 16);
    cursor.U32();  // extended style
    count = cursor.U16();
  }
  // Each control's coordinates are 16 bits in both forms, so they take 8 bytes.
  cursor.Take(8);               // x, y, cx, cy
  cursor.TextOrOrdinalField();  // menu
  cursor.TextOrOrdinalField();  // class
  out->title = cursor.Text();
  // The font fields are present only with this style bit. DIALOGEX adds a weight word and single
  // bytes for italic and character set.
  if (style & kDialogSetFont) {
    cursor.U16();  // point size
    if (out->extended) {
      cursor.U16();    // weight
      cursor.Take(2);  // italic, character set
    }
    cursor.Text();  // typeface
  }
  // The loop stops at the first read past the end; the error below reports how many controls were
  // complete.
  for (uint16_t i = 0; i < count && !cursor.Failed(); ++i) {
    cursor.AlignTo4();
    DialogControl control{0, false, {}, {}};
    // DIALOGEX items hold help id, extended style, style, coordinates and a 32-bit id. DIALOG
    // items hold style before extended style and a 16-bit id, which is sign-extended, so 0xFFFF
    // becomes -1.
    if (out->extended) {
      cursor.U32();  // help id
      cursor.U32();  // extended style
      cursor.U32();  // style
      cursor.Take(8);
      control.id = static_cast<int32_t>(cursor.U32());
    } else {
      cursor.U32();  // style
      cursor.U32();  // extended style
      cursor.Take(8);
      control.id = static_cast<int16_t>(cursor.U16());
    }
    const Cursor::TextOrOrdinal cls = cursor.TextOrOrdinalField();
    // A class given as a text is kept as written; a class given as 0x0000 leaves className empty.
    control.className = cls.isOrdinal ? PredefinedClass(cls.ordinal) : cls.text;
    const Cursor::TextOrOrdinal text = cursor.TextOrOrdinalField();
    // Only the text form counts as text. An ordinal, such as an icon id, and 0x0000 both give
    // hasText false.
    control.hasText = text.isText;
    control.text = text.text;
    // Creation data: a count of bytes, then that many bytes.
    const uint16_t extra = cursor.U16();
    cursor.Take(extra);
    // A control is kept only when every field, including its creation data, was read in full.
    if (!cursor.Failed()) out->controls.push_back(control);
  }
  if (cursor.Failed()) {
    *error = "dialog template ends early (" + std::to_string(size) + " bytes, " +
             std::to_string(out->controls.size()) + " of " + std::to_string(count) +
             " controls read)";
    return false;
  }
  return true;
}

bool ReadProgramResources(const std::vector<unsigned char>& file, ProgramResources* out,
                          std::string* error) {
  // The lists are cleared first, so on an error they may hold the resources read before the
  // failure.
  out->strings.clear();
  out->dialogs.clear();
  Image image(file);
  if (!image.Open(error)) return false;
  if (!image.HasResources()) return true;

  std::vector<DirectoryEntry> types;
  if (!ReadDirectory(image, 0, &types, error)) return false;
  size_t visited = 0;
  for (const DirectoryEntry& type : types) {
    // Named types are skipped even when their name looks like a standard type.
    if (type.named || (type.id != kTypeString && type.id != kTypeDialog)) continue;
    if (!type.isDirectory) {
      *error = "damaged resource directory (no name level)";
      return false;
    }
    std::vector<DirectoryEntry> names;
    if (!ReadDirectory(image, type.offset, &names, error)) return false;
    for (const DirectoryEntry& name : names) {
      // The count runs over the names of both types together and is checked before any data is
      // read, which bounds the work even when directories share subdirectories.
      if (++visited > kResourceLimit) {
        *error = "damaged resource directory (more than " + std::to_string(kResourceLimit) +
                 " string blocks and dialogs)";
        return false;
      }
      const unsigned char* data = nullptr;
      uint32_t size = 0;
      std::string problem;
      if (!FirstLanguageData(image, name, &data, &size, &problem) ||
          (type.id == kTypeString &&
           (name.named || !ParseStringBlock(data, size, name.id, &out->strings, &problem)))) {
        if (problem.empty()) problem = "a string block named by a string";
        *error = (type.id == kTypeString ? "string block " : "dialog ") + Describe(name) + ": " +
                 problem;
        return false;
      }
      if (type.id == kTypeDialog) {
        // A dialog named by a string keeps that name and has ordinal 0, because ReadDirectory set
        // its id to 0.
        DialogResource dialog{name.named ? name.name : std::u16string(), name.id, false, {}, {}};
        if (!ParseDialogTemplate(data, size, &dialog, &problem)) {
          *error = "dialog " + Describe(name) + ": " + problem;
          return false;
        }
        out->dialogs.push_back(dialog);
      }
    }
  }
  // Blocks arrive in directory order, which need not be id order. The sort is stable, so strings
  // with equal ids keep their directory order.
  std::stable_sort(out->strings.begin(), out->strings.end(),
                   [](const ResourceString& a, const ResourceString& b) { return a.id < b.id; });
  return true;
}

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<unsigned char>* out,
                   std::string* error) {
  out->clear();
  // The deleter closes the file on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  unsigned char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof(buffer), file.get());
    // out->size() never exceeds limit, so the subtraction cannot wrap. A file of exactly limit
    // bytes is accepted.
    if (got > limit - out->size()) {
      *error = path + " is larger than " + std::to_string(limit) + " bytes";
      return false;
    }
    out->insert(out->end(), buffer, buffer + got);
    // A short read ends the loop at end of file or on an error; ferror then tells the two apart. A
    // file whose size is a multiple of 65536 takes one more fread that returns 0.
    if (got < sizeof(buffer)) break;
  }
  if (std::ferror(file.get())) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace lngtool
