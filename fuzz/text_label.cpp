// The text label's XML reader on an arbitrary file, with and without an identifier.
#include "fuzz/fuzz_support.h"
#include "platform/plat_files.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_charts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("text_label", Data, Size);
  for (const char* id : {"", "label1"}) {
    Qel_qelbase::TCustomTextLabel label;
    plat::TextFile f;
    try {
      plat::AssignFile(f, file.Name());
      plat::Reset(f);
      label.ReadFromOpenXMLFile(f, id);
      plat::CloseFile(f);
    } catch (const plat::Exception&) {
    }
  }
  return 0;
}
