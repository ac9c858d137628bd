#include "cli/CliFiles.h"

#include <cstring>

std::string SafeFileName(const std::string& strObjectName) {
  std::string strName;
  for (const char c : strObjectName) {
    const auto u = static_cast<unsigned char>(c);
#ifdef _WIN32
    const bool lForbidden = std::strchr("<>:\"|?*", c) != nullptr;
#else
    const bool lForbidden = false;
#endif
    strName += (c == '/' || c == '\\' || u < 32 || u == 127 || lForbidden) ? '_' : c;
  }
  if (strName.find_first_not_of('.') == std::string::npos)
    strName = std::string(strName.size() ? strName.size() : 1, '_');
  return strName;
}
