// The platform's exception classes. Every one carries a message text; what() returns it.
#pragma once

#include <exception>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class Exception : public std::exception {
 public:
  explicit Exception(String message) : FMessage(std::move(message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const String& Message() const noexcept { return FMessage; }

 private:
  String FMessage;
};

#define QEL_PLAT_EXCEPTION(Name, Base) \
  class Name : public Base {           \
   public:                             \
    using Base::Base;                  \
  }

QEL_PLAT_EXCEPTION(EConvertError, Exception);
QEL_PLAT_EXCEPTION(EOutOfMemory, Exception);
QEL_PLAT_EXCEPTION(EListError, Exception);
QEL_PLAT_EXCEPTION(EStreamError, Exception);
QEL_PLAT_EXCEPTION(EFCreateError, EStreamError);
QEL_PLAT_EXCEPTION(EFOpenError, EStreamError);
QEL_PLAT_EXCEPTION(EReadError, EStreamError);
QEL_PLAT_EXCEPTION(EWriteError, EStreamError);
QEL_PLAT_EXCEPTION(EThread, Exception);
QEL_PLAT_EXCEPTION(EMathError, Exception);
QEL_PLAT_EXCEPTION(EZeroDivide, EMathError);
QEL_PLAT_EXCEPTION(EInvalidOp, EMathError);
QEL_PLAT_EXCEPTION(EOverflow, EMathError);
QEL_PLAT_EXCEPTION(EUnderflow, EMathError);
QEL_PLAT_EXCEPTION(ERangeError, Exception);
QEL_PLAT_EXCEPTION(EVariantError, Exception);
QEL_PLAT_EXCEPTION(EInvalidCast, Exception);

#undef QEL_PLAT_EXCEPTION

// An input/output failure of the text, typed and untyped files, with the platform's code
// (2 file not found, 3 path not found, 5 access denied, 100 read past end, 101 disk write
// error, 102 file not assigned, 103 file not open, 104 not open for input, 105 not open
// for output, 106 invalid numeric format).
class EInOutError : public Exception {
 public:
  EInOutError(String message, Integer errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  Integer ErrorCode;
};

}  // namespace plat

QEL_API_END
