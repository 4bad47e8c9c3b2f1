// Named resources compiled into the library that owns them: each library registers its
// resources under its module name when it is loaded (a static TResourceRegistration next
// to the data), and its code loads them by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TBitmap;

// A resource that is not there: "Resource NAME not found".
class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

// Registers resource Name (matched without regard to case, A-Z) of library Module. Data
// must stay where it is for the life of the process (static data). A second registration
// of the same name replaces the first. Safe to call from static initialisers of several
// libraries at once.
void RegisterResource(const String& Module, const String& Name, std::span<const uint8_t> Data);

// The bytes of a resource; raises EResNotFound when Module has no resource of that name.
std::span<const uint8_t> FindResource(const String& Module, const String& Name);
bool ResourceExists(const String& Module, const String& Name);

// Loads the bitmap resource Name of Module (the bytes of a BMP file) into Bitmap; raises
// EResNotFound, or EInvalidGraphic for bytes that are no bitmap.
void LoadBitmapResource(TBitmap* Bitmap, const String& Module, const String& Name);

// Registers a resource when constructed; a library defines one per resource at namespace
// scope beside the data.
struct TResourceRegistration {
  TResourceRegistration(const char* Module, const char* Name, std::span<const uint8_t> Data) {
    RegisterResource(Module, Name, Data);
  }
};

}  // namespace plat

QEL_API_END
