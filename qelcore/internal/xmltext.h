// The XML texts of qelcore's streams module (escaping, and the attribute scanner), for the
// modules that the streams module builds on: the base module's chart labels write and read
// their XML with them. Qel_streams' routines of the same names call these; its header says
// what each does.
#pragma once

#include <string>

namespace qelcore_internal {

std::string EscapeXML(const std::string& Text);
std::string UnescapeXML(const std::string& Text);
std::string ScanForXMLAttrib(const std::string& AttribText, const std::string& AttribName);

}  // namespace qelcore_internal
