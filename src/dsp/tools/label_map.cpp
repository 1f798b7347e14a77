#include "dsp/tools/label_map.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dsp/lle/instruction_table.hpp"

namespace DSP {

void LabelMap::RegisterDefaults() {
  for (const auto& r : regnames) RegisterLabel(r.name, r.number);
  for (const auto& l : pdlabels) RegisterLabel(l.name, l.address);
}

bool LabelMap::RegisterLabel(std::string_view name, u16 value, LabelType type) {
  if (const auto old = GetLabelValue(name)) {
    if (*old == value) return true;
    fmt::print("Attempted to redefine label {} from {:04x} to {:04x}\n", name, *old, value);
    return false;
  }
  labels_.push_back({std::string(name), value, type});
  return true;
}

void LabelMap::DeleteLabel(std::string_view name) {
  const auto it = std::find_if(labels_.begin(), labels_.end(), [&](const Label& l) { return l.name == name; });
  if (it != labels_.end()) labels_.erase(it);
}

std::optional<u16> LabelMap::GetLabelValue(std::string_view name, LabelType type) const {
  for (const auto& label : labels_) {
    if (label.name != name) continue;
    if ((label.type & type) != 0) return label.value;
    fmt::print("Wrong label type requested. {}\n", name);
  }
  return std::nullopt;
}

}  // namespace DSP
