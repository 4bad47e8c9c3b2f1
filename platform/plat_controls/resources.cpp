/*
 * Keeps a process-wide table of named byte ranges, filled by RegisterResource and read by
 * FindResource, ResourceExists and LoadBitmapResource. Keys join the upper-cased module and name
 * with a slash, so "icons", "Arrow" and "ICONS", "ARROW" are the same entry. Each access takes the
 * registry's TProcessLock.
 */
#include "platform/plat_controls/resources.h"

#include <map>
#include <mutex>

#include "platform/plat_graphics/bitmap.h"
#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "platform/plat_threads.h"

namespace plat {

namespace {

struct TRegistry {
  TProcessLock Lock;
  std::map<String, std::span<const uint8_t>> Resources;  // by "MODULE/NAME", both upper case
};

TRegistry& Registry() {
  // A function-local static is built on first use, so registrations run from other libraries'
  // static initialisers find it ready.
  static TRegistry registry;
  return registry;
}

String Key(const String& Module, const String& Name) { return UpperCase(Module) + "/" + UpperCase(Name); }

}  // namespace

void RegisterResource(const String& Module, const String& Name, std::span<const uint8_t> Data) {
  TRegistry& r = Registry();
  std::lock_guard<TProcessLock> guard(r.Lock);
  r.Resources[Key(Module, Name)] = Data;
}

std::span<const uint8_t> FindResource(const String& Module, const String& Name) {
  TRegistry& r = Registry();
  std::lock_guard<TProcessLock> guard(r.Lock);
  auto it = r.Resources.find(Key(Module, Name));
  if (it == r.Resources.end()) throw EResNotFound("Resource " + Name + " not found");
  return it->second;
}

bool ResourceExists(const String& Module, const String& Name) {
  TRegistry& r = Registry();
  std::lock_guard<TProcessLock> guard(r.Lock);
  return r.Resources.count(Key(Module, Name)) != 0;
}

void LoadBitmapResource(TBitmap* Bitmap, const String& Module, const String& Name) {
  // The lookup comes first, so a missing resource raises even when Bitmap is null.
  const std::span<const uint8_t> data = FindResource(Module, Name);
  if (Bitmap == nullptr) return;
  TMemoryStream stream;
  stream.Write(data.data(), static_cast<Int64>(data.size()));
  stream.Seek(0, soBeginning);
  Bitmap->LoadFromStream(&stream);
}

}  // namespace plat
