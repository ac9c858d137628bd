#pragma once
// Reaches the store's private write path, which has edge cases of its own.

#include "core/card/Zelto.h"

class TZeltoTestAccess {
 public:
  static bool WriteRawBytes(TZelto& z, const void* p, std::int64_t a, std::uint32_t n) {
    return z.WriteRawBytes(p, a, n);
  }
  static bool FlushCache(TZelto& z) { return z.FlushCache(); }
  static bool SyncDevice(TZelto& z) { return z.SyncDevice(); }
  static std::uint32_t DirtyStart(const TZelto& z) { return z.intCacheDirtyStart; }
  static std::uint32_t DirtyEnd(const TZelto& z) { return z.intCacheDirtyEnd; }
};
