// TMemBasedLearner: the XML model file.
#include <algorithm>

#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_membl.h"

namespace Qel_membl {

using plat::LowerCase;
using plat::WriteLn;
using Qel_streams::EscapeXML;

namespace {

const std::string ModelTableID = "MBLModel";
constexpr int32_t ModelTableDigits = 10;

// The 1-based index of Text among Names, compared without regard to case; 0 when none.
template <size_t N>
int32_t NameIndex(const std::string& Text, const std::array<std::string, N>& Names) {
  return Qel_stringl::StringIx(Text, false, std::span<const std::string>(Names));
}

// The content of a numnnb element: a decimal integer, or the platform's conversion error.
int32_t ScanNeighbourCount(const std::string& Content) {
  const std::string t = Qel_stringl::StripLTBlanks(Content);
  int32_t value = 0;
  if (!Qel_stringl::IsValidDecInt(t) || !plat::TryStrToInt(t, value))
    throw plat::EConvertError("'" + Content + "' is not a valid integer value");
  return value;
}

// True when the first Length bytes of Text end with the end tag of Name (case-blind). The
// tag reader stops right after the end tag it matched and runs to the end of its text when
// there is none, so this tells a whole element from one that a cut file left open.
bool EndsWithEndTag(const std::string& Text, plat::Int64 Length, const std::string& Name) {
  const std::string tag = "</" + Name + ">";
  const auto n = static_cast<size_t>(std::clamp<plat::Int64>(Length, 0, static_cast<plat::Int64>(Text.size())));
  return n >= tag.size() && LowerCase(Text.substr(n - tag.size(), tag.size())) == tag;
}

}  // namespace

void TMemBasedLearner::StoreModelXML(const std::string& FName, const std::string& DataID) const {
  plat::TextFile f;
  plat::AssignFile(f, FName);
  plat::Rewrite(f);
  WriteLn(f, "<?xml version=\"1.0\"?>");
  WriteLn(f, "<membasedlearner sig=\"QELLibSet\" vers=\"1.000\" id=\"" + EscapeXML(DataID) + "\">");
  WriteLn(f, "<!-- TMemBasedLearner / Numoria -->");
  WriteLn(f, "<comment>" + EscapeXML(FComment) + "</comment>");
  WriteLn(f, "<modelname>" + EscapeXML(FModelName) + "</modelname>");
  WriteLn(f, "<numnnb>" + plat::IntToStr(FNumNearestNb) + "</numnnb>");
  WriteLn(f, "<distmode>" + LowerCase(MBLDistModeID[FDistMode]) + "</distmode>");
  WriteLn(f, "<scaling>" + LowerCase(MBLScalingModeID[FScalingMode]) + "</scaling>");
  WriteLn(f, "<locmodel>" + LowerCase(MBLLocalModelID[FLocModel]) + "</locmodel>");
  WriteLn(f, "<modeldata>");
  DataTableXML::WriteDataTableXML(ModelData, f, false, ModelTableID, ModelTableDigits);
  WriteLn(f, "</modeldata>");
  WriteLn(f, "</membasedlearner>");
  plat::CloseFile(f);
}

int32_t TMemBasedLearner::ProcessXmlTag(TMBLxmlTags xmlTag, const std::string&, const std::string& Content) {
  switch (xmlTag) {
    case xmlMBLId:
      return 0;
    case xmlComment:
      FComment = Content;
      return 0;
    case xmlModelName:
      FModelName = Content;
      return 0;
    case xmlNumNNb:
      FNumNearestNb = ScanNeighbourCount(Content);
      return 0;
    case xmlDistMode:
      if (const int32_t ix = NameIndex(Content, MBLDistModeID); ix > 0) FDistMode = static_cast<TMBLDistMode>(ix - 1);
      return 0;
    case xmlSclMode:
      if (const int32_t ix = NameIndex(Content, MBLScalingModeID); ix > 0)
        FScalingMode = static_cast<TMBLScalingMode>(ix - 1);
      return 0;
    case xmlLocalModel:
      if (const int32_t ix = NameIndex(Content, MBLLocalModelID); ix > 0)
        FLocModel = static_cast<TMBLLocalModel>(ix - 1);
      return 0;
    case xmlModelData: {
      int32_t pos = 1;
      return DataTableXML::ReadDataTableXML(ModelData, Content, "", pos) ? 1 : -1;
    }
    default:
      return -1;
  }
}

int32_t TMemBasedLearner::LoadModelXML(const std::string& FName, std::string& DataId) {
  DataId.clear();
  std::string attrs, content;
  bool rootFound = false;
  {
    plat::TextFile f;
    plat::AssignFile(f, FName);
    plat::Reset(f);
    if (!plat::Eof(f)) plat::ReadLn(f);
    while (!rootFound && !plat::Eof(f))
      rootFound = Qel_streams::ReadNextTagInTextFile(f, MBLxmlTagNames, attrs, content) == xmlMBLId;
    plat::CloseFile(f);
  }
  if (!rootFound) return -1;
  DataId = Qel_streams::ScanForXMLAttrib(attrs, "id");

  // The file is read into a learner of its own; this one takes it over only when the
  // model table was read.
  TMemBasedLearner loaded;
  loaded.CopySettingsFrom(*this);
  plat::TMemoryStream elements;
  if (!content.empty()) elements.WriteBuffer(content.data(), static_cast<plat::Int64>(content.size()));
  elements.SetPosition(0);
  int32_t status = 0;
  while (status == 0) {
    std::string elemAttrs, elemContent;
    const int32_t tag = Qel_streams::ReadNextTagInStream(&elements, MBLxmlTagNames, elemAttrs, elemContent);
    status = loaded.ProcessXmlTag(static_cast<TMBLxmlTags>(tag), elemAttrs, elemContent);
  }
  if (status != 1 || !EndsWithEndTag(content, elements.Position(), "modeldata")) return -1;
  AdoptLoaded(loaded);
  return 0;
}

}  // namespace Qel_membl
