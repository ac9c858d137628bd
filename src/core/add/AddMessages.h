#pragma once
// The texts with which the analysis and the import tell the user about a file or an
// object they cannot take.

#include <string>

namespace zelto {

inline std::string CouldNotOpenText(const std::string& strPath) { return "Could not open file '" + strPath + "'."; }

inline std::string FolderUnreadableText(const std::string& strPath, const std::string& strReason) {
  return "Could not read folder '" + strPath + "'.\n" + strReason;
}

inline std::string EmptyFileText(const std::string& strPath) {
  return "The file '" + strPath + "' is empty (0 bytes) and cannot be added to Zelto.";
}

inline std::string NotRegularFileText(const std::string& strPath) {
  return "The file '" + strPath + "' is not a regular file and cannot be added to Zelto.";
}

inline std::string FileTooLargeText(const std::string& strPath) {
  return "The file '" + strPath + "' is larger than 4 GiB and cannot be added to Zelto.";
}

inline std::string UnpackFailedText(const std::string& strPath, const std::string& strError) {
  return "Could not unpack file '" + strPath + "'.\n" + strError;
}

inline std::string NoTapeDataText(const std::string& strPath) {
  return "The tape image '" + strPath + "' holds no tape blocks and cannot be added to Zelto.";
}

inline std::string OverwriteQuestionText(const std::string& strName) {
  return "The object '" + strName +
         "' will be overwritten.\n\nPress YES to overwrite this object or\n"
         "press NO to skip this object or\npress CANCEL to stop importing completely.";
}

inline std::string ZeltoFullText(const std::string& strName) {
  return "Could not add '" + strName + "' to Zelto - Zelto full?";
}

inline std::string NotAddedText(const std::string& strName) { return "Could not add '" + strName + "' to Zelto."; }

inline std::string SkippedObjectText(const std::string& strName) {
  return "The object '" + strName + "' was not added.";
}

inline std::string FileUnreadableText(const std::string& strPath, const std::string& strReason,
                                      const std::string& strName) {
  return "Could not read file '" + strPath + "'.\n" + strReason + "\n" + SkippedObjectText(strName);
}

inline std::string FileChangedText(const std::string& strPath, const std::string& strName) {
  return "The file '" + strPath + "' has changed since it was analysed.\n" + SkippedObjectText(strName);
}

inline std::string NoZeltoCardText() { return "There is no Zelto-formatted card to add objects to."; }

}  // namespace zelto
