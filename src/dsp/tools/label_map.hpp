// The names an assembler text can use: register names, the named hardware addresses and the labels and
// constants the text defines, in the order they were added.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"

namespace DSP {

enum LabelType : u8 {
  LABEL_IADDR = 1,  // instruction address
  LABEL_DADDR = 2,  // data address
  LABEL_VALUE = 4,
  LABEL_ANY = 0xFF,
};

class LabelMap {
 public:
  void RegisterDefaults();
  // False when the name already stands for another value.
  bool RegisterLabel(std::string_view name, u16 value, LabelType type = LABEL_VALUE);
  void DeleteLabel(std::string_view name);
  std::optional<u16> GetLabelValue(std::string_view name, LabelType type = LABEL_ANY) const;
  void Clear() { labels_.clear(); }

 private:
  struct Label {
    std::string name;
    u16 value;
    LabelType type;
  };
  std::vector<Label> labels_;
};

}  // namespace DSP
