// Small PE images made in memory for the lngtool tests: one .rsrc section
// holding string tables and dialog templates laid out as a resource compiler
// and linker lay them out, for PE32 and PE32+.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace pe_image {

using Bytes = std::vector<unsigned char>;

// Appends the low 16 bits of v in little-endian order, so 0x1234 becomes the bytes 0x34, 0x12; any
// higher bits are dropped.
inline void PutWord(Bytes& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void PutDword(Bytes& b, uint32_t v) {
  PutWord(b, v & 0xFFFF);
  PutWord(b, v >> 16);
}
// Overwrites four bytes already in b, little-endian, so a field reserved earlier can be filled
// once its value is known; at + 3 must lie inside b.
inline void SetDword(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
// Writes UTF-16 units followed by a zero terminator word.
inline void PutText(Bytes& b, const std::u16string& text) {
  for (char16_t c : text) PutWord(b, c);
  PutWord(b, 0);
}
// Pads with zero bytes until the size is a multiple of n; n must not be zero.
inline void AlignTo(Bytes& b, size_t n) {
  while (b.size() % n) b.push_back(0);
}

// A string-table block: up to 16 strings by their place in the block.
inline Bytes StringBlock(const std::map<int, std::u16string>& strings) {
  Bytes b;
  // Every one of the 16 slots is written, each as a length word followed by the units with no
  // terminator, so a missing index gives a single zero word; keys outside 0 to 15 are never looked
  // at.
  for (int i = 0; i < 16; ++i) {
    const auto found = strings.find(i);
    const std::u16string text = found == strings.end() ? u"" : found->second;
    PutWord(b, static_cast<uint32_t>(text.size()));
    for (char16_t c : text) PutWord(b, c);
  }
  return b;
}

struct Control {
  int32_t id;
  uint16_t classOrdinal;  // 0x80 button, 0x82 static; 0: `className` instead
  std::u16string className;
  bool textIsOrdinal;  // an icon's resource id in place of a text
  std::u16string text;
  Bytes creationData;
};

// An ordinal is written as 0xFFFF followed by the value; otherwise the text is written
// zero-terminated.
inline void PutTextOrOrdinal(Bytes& b, bool ordinal, uint16_t value, const std::u16string& text) {
  if (ordinal) {
    PutWord(b, 0xFFFF);
    PutWord(b, value);
  } else {
    PutText(b, text);
  }
}

// DIALOG (extended false) or DIALOGEX; with a font when `font` is set.
inline Bytes Dialog(const std::u16string& title, const std::vector<Control>& controls,
                    bool extended, bool font) {
  // 0x40 is added only when a font block follows the title, so the style and the layout stay in
  // step.
  const uint32_t style = 0x80C80080u | (font ? 0x40u : 0u);  // popup, caption, sysmenu, modalframe
  Bytes b;
  // The DIALOGEX header is version 1, signature 0xFFFF, help id, extended style, then style; the
  // plain header has style before extended style.
  if (extended) {
    PutWord(b, 1);
    PutWord(b, 0xFFFF);
    PutDword(b, 0);  // help id
    PutDword(b, 0);  // extended style
    PutDword(b, style);
  } else {
    PutDword(b, style);
    PutDword(b, 0);
  }
  PutWord(b, static_cast<uint32_t>(controls.size()));
  // Fixed x, y, cx and cy of 10, 20, 30 and 40.
  for (int i = 0; i < 4; ++i) PutWord(b, 10 * (i + 1));
  PutWord(b, 0);  // no menu
  PutWord(b, 0);  // default class
  PutText(b, title);
  // The point size is 9; DIALOGEX adds weight 400, an italic byte of 0 and a charset byte of 1
  // before the face name.
  if (font) {
    PutWord(b, 9);
    if (extended) {
      PutWord(b, 400);
      b.push_back(0);
      b.push_back(1);
    }
    PutText(b, u"MS Shell Dlg");
  }
  for (const Control& c : controls) {
    // Alignment is relative to the start of the template, which starts b.
    AlignTo(b, 4);
    // Each extended item starts with help id, extended style and style; a plain item starts with
    // style and then extended style.
    if (extended) {
      PutDword(b, 0);
      PutDword(b, 0);
      PutDword(b, 0x50000000u);
    } else {
      PutDword(b, 0x50000000u);
      PutDword(b, 0);
    }
    for (int i = 0; i < 4; ++i) PutWord(b, 5 * (i + 1));
    // The id is 32 bits in DIALOGEX and only its low 16 bits in DIALOG.
    if (extended)
      PutDword(b, static_cast<uint32_t>(c.id));
    else
      PutWord(b, static_cast<uint32_t>(c.id) & 0xFFFF);
    PutTextOrOrdinal(b, c.classOrdinal != 0, c.classOrdinal, c.className);
    // An ordinal text is always 7, whatever the control.
    PutTextOrOrdinal(b, c.textIsOrdinal, 7, c.text);
    PutWord(b, static_cast<uint32_t>(c.creationData.size()));
    b.insert(b.end(), c.creationData.begin(), c.creationData.end());
  }
  return b;
}

struct Resource {
  uint32_t type;
  std::u16string name;  // empty: named by `id`
  uint32_t id;
  uint16_t language;
  Bytes data;
};

// Data entries hold kSectionRva plus the offset within the section, and ImageOfSection maps the
// section at that RVA from file offset kSectionOffset.
const uint32_t kSectionRva = 0x3000;
const uint32_t kSectionOffset = 0x400;

// The .rsrc section's bytes for `resources`, offsets relative to its start
// and data addresses relative to the image.
inline Bytes ResourceSection(const std::vector<Resource>& resources) {
  // type -> name key -> language -> index; names before ids, as linkers sort.
  using NameKey = std::tuple<bool, std::u16string, uint32_t>;
  // NameKey's first element is true for id-named resources, so named resources sort first by name,
  // then ids in ascending order; languages also sort ascending.
  std::map<uint32_t, std::map<NameKey, std::map<uint16_t, size_t>>> tree;
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    tree[r.type][NameKey(r.name.empty(), r.name, r.id)][r.language] = i;
  }
  Bytes b;
  // Directories are laid out first; name strings and data entries are appended after all of them,
  // so their offsets are recorded here and filled in later.
  std::vector<std::pair<size_t, std::u16string>> namePatches;
  std::vector<std::pair<size_t, size_t>> dataPatches;  // entry field -> resource
  // Reserves a 16-byte header with the named and id counts at bytes 12 and 14, followed by 8 zero
  // bytes per entry, and returns the offset of the first entry.
  auto directory = [&](size_t named, size_t ids) {
    const size_t at = b.size();
    for (int i = 0; i < 12; ++i) b.push_back(0);
    PutWord(b, static_cast<uint32_t>(named));
    PutWord(b, static_cast<uint32_t>(ids));
    for (size_t i = 0; i < 8 * (named + ids); ++i) b.push_back(0);
    return at + 16;
  };
  const size_t rootEntries = directory(0, tree.size());
  size_t t = 0;
  for (const auto& type : tree) {
    SetDword(b, rootEntries + 8 * t, type.first);
    // The high bit marks a subdirectory; its offset is the current size because the next directory
    // is appended right there.
    SetDword(b, rootEntries + 8 * t + 4, 0x80000000u | static_cast<uint32_t>(b.size()));
    size_t named = 0;
    for (const auto& n : type.second) named += std::get<0>(n.first) ? 0 : 1;
    const size_t nameEntries = directory(named, type.second.size() - named);
    size_t n = 0;
    for (const auto& name : type.second) {
      const size_t entry = nameEntries + 8 * n++;
      // Id entries get their id now; named entries are recorded for a later name offset.
      if (std::get<0>(name.first))
        SetDword(b, entry, std::get<2>(name.first));
      else
        namePatches.emplace_back(entry, std::get<1>(name.first));
      SetDword(b, entry + 4, 0x80000000u | static_cast<uint32_t>(b.size()));
      const size_t languageEntries = directory(0, name.second.size());
      size_t l = 0;
      for (const auto& language : name.second) {
        SetDword(b, languageEntries + 8 * l, language.first);
        dataPatches.emplace_back(languageEntries + 8 * l + 4, language.second);
        ++l;
      }
    }
    ++t;
  }
  // Each name gets the high bit set on its offset and is stored as a length word followed by
  // units, without a terminator.
  for (const auto& patch : namePatches) {
    SetDword(b, patch.first, 0x80000000u | static_cast<uint32_t>(b.size()));
    PutWord(b, static_cast<uint32_t>(patch.second.size()));
    for (char16_t c : patch.second) PutWord(b, c);
  }
  AlignTo(b, 4);
  std::vector<size_t> dataEntries;
  // Each 16-byte data entry holds RVA, size, code page and a reserved field; only RVA and size are
  // filled in later.
  for (const auto& patch : dataPatches) {
    SetDword(b, patch.first, static_cast<uint32_t>(b.size()));
    dataEntries.push_back(b.size());
    for (int i = 0; i < 16; ++i) b.push_back(0);
  }
  // Data follows the order of the tree, not the order of the input, and each item starts on a
  // 4-byte boundary; data at section offset 0x90 gets RVA 0x3090.
  for (size_t i = 0; i < dataPatches.size(); ++i) {
    AlignTo(b, 4);
    const Bytes& data = resources[dataPatches[i].second].data;
    SetDword(b, dataEntries[i], kSectionRva + static_cast<uint32_t>(b.size()));
    SetDword(b, dataEntries[i] + 4, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
  return b;
}

// A whole image: headers, and the resource section as its only section.
inline Bytes ImageOfSection(const Bytes& section, bool pe32plus = false) {
  // e_lfanew at 0x3C is set to 0x40, so the PE signature follows the 64-byte DOS header directly.
  Bytes b(0x40, 0);
  b[0] = 'M';
  b[1] = 'Z';
  SetDword(b, 0x3C, 0x40);
  b.push_back('P');
  b.push_back('E');
  b.push_back(0);
  b.push_back(0);
  const uint32_t optionalSize = pe32plus ? 240 : 224;
  PutWord(b, pe32plus ? 0x8664 : 0x14C);
  PutWord(b, 1);  // sections
  PutDword(b, 0);
  PutDword(b, 0);
  PutDword(b, 0);
  PutWord(b, optionalSize);
  PutWord(b, 0x0102);
  const size_t optional = b.size();
  b.resize(optional + optionalSize, 0);
  b[optional] = 0x0B;
  b[optional + 1] = pe32plus ? 0x02 : 0x01;
  // The data directories start 96 or 112 bytes into the optional header, with a count of 16 just
  // before them; the resource directory is entry 2, at +16.
  const size_t directories = optional + (pe32plus ? 112 : 96);
  SetDword(b, directories - 4, 16);
  SetDword(b, directories + 16, kSectionRva);
  SetDword(b, directories + 20, static_cast<uint32_t>(section.size()));
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  b.insert(b.end(), name, name + 8);
  // Rounds up to 0x200, so a section of 0x234 bytes takes 0x400 in the file.
  const uint32_t rawSize = static_cast<uint32_t>((section.size() + 0x1FF) & ~size_t{0x1FF});
  PutDword(b, static_cast<uint32_t>(section.size()));
  PutDword(b, kSectionRva);
  PutDword(b, rawSize);
  PutDword(b, kSectionOffset);
  // Relocation and line-number fields, their counts and the characteristics are all left zero.
  for (int i = 0; i < 16; ++i) b.push_back(0);
  // The headers are padded out to kSectionOffset; they must fit below it, which they do at 344
  // bytes for PE32+.
  b.resize(kSectionOffset, 0);
  b.insert(b.end(), section.begin(), section.end());
  b.resize(kSectionOffset + rawSize, 0);
  return b;
}

inline Bytes Image(const std::vector<Resource>& resources, bool pe32plus = false) {
  return ImageOfSection(ResourceSection(resources), pe32plus);
}

}  // namespace pe_image
