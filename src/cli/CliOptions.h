#pragma once
// Command-line options of the zelto command: long options with an optional short
// form, flags or options with one value ("--output FILE", "--output=FILE", "-o FILE").

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TCliOption {
  std::string strLong;   // "--output"
  std::string strShort;  // "-o", or empty
  std::string strValue;  // the value's name in help texts ("FILE"); empty for a flag
  std::string strHelp;
};

class TCliArgs {
 public:
  bool Has(const std::string& strLong) const { return FaValues.count(strLong) != 0; }
  std::optional<std::string> Value(const std::string& strLong) const;
  // Every value an option was given, in order (an option that may be repeated).
  std::vector<std::string> Values(const std::string& strLong) const;
  const std::vector<std::string>& aPositional() const { return FaPositional; }

  // Reads aArgs from intFirst on. With lStopAtPositional the first argument that
  // is not an option ends the walk; intNext then points at it. Later values of
  // an option replace earlier ones. False with strError on an unknown option or
  // a missing value.
  bool Parse(const std::vector<std::string>& aArgs, std::size_t intFirst, const std::vector<TCliOption>& aOptions,
             bool lStopAtPositional, std::size_t& intNext, std::string& strError);

 private:
  std::map<std::string, std::string> FaValues;  // long name -> value ("" for flags)
  std::map<std::string, std::vector<std::string>> FaAllValues;  // long name -> every value given
  std::vector<std::string> FaPositional;
};

// The help lines of a set of options, aligned.
std::string OptionsHelp(const std::vector<TCliOption>& aOptions);
