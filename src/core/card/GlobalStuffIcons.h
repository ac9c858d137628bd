#pragma once
// The kind keys of the object icons, and which key a catalogue entry shows. The
// bitmaps themselves are loaded by the GUI; the core only decides the key and its
// position in the list of keys registered so far.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/card/ZeltoRecords.h"

struct TRObjectIconFile {
  std::string_view strKey;
  std::string_view strFilename;  // inside the folder imgs beside the executable
};

// Index order of the image list: a key's position here is its image's index.
inline constexpr std::array<TRObjectIconFile, 13> kObjectIconFiles{{
    {"OTHER", "object_other.bmp"},
    {"DISC_ADFS", "object_disc_adfs.bmp"},
    {"DISC_DFS", "object_disc_dfs.bmp"},
    {"DISC_DFS_SQUASHED", "object_disc_dfs_squashed.bmp"},
    {"DISC_TAPE", "object_disc_tape.bmp"},
    {"TOOL", "object_tool.bmp"},
    {"FS_DFS", "object_fs_dfs.bmp"},
    {"FS_ADFS", "object_fs_adfs.bmp"},
    {"FS_DNFS", "object_fs_dnfs.bmp"},
    {"FS_DFS_PATCHED", "object_fs_dfs_patched.bmp"},
    {"FS_ADFS_PATCHED", "object_fs_adfs_patched.bmp"},
    {"FS_DNFS_PATCHED", "object_fs_dnfs_patched.bmp"},
    {"DELETED", "object_deleted.bmp"},
}};

inline constexpr int kIconOther = 0;
inline constexpr int kIconDeleted = 12;

// The lookup key (lower case) for an entry's kind; empty for an unrecognised kind.
std::string GetCatEntryIconKey(const TRZelto_CatalogueEntry& rEntry);

// The key list strlstObjectKinds: keys in the order their images were added.
class TObjectKinds {
 public:
  virtual ~TObjectKinds() = default;
  void Add(std::string_view strKey) { FaKeys.emplace_back(strKey); }
  void Clear() { FaKeys.clear(); }
  std::size_t Count() const { return FaKeys.size(); }
  // Position of the key ignoring letter case; 0 (the icon of unrecognised objects) when missing.
  int GetObjectIconIndex(std::string_view strKey) const;
  int GetCatEntryIconIndex(const TRZelto_CatalogueEntry& rEntry) const {
    return GetObjectIconIndex(GetCatEntryIconKey(rEntry));
  }

 private:
  std::vector<std::string> FaKeys;
};
