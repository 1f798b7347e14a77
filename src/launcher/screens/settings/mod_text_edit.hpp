// The one edit buffer the text options share. Only the field being edited holds it; every other
// field shows its own value, so a field drawn while another is edited cannot overwrite the text
// being typed, and ending an edit stores that field's own text.
#pragma once

#include <string>

#include "base/types.hpp"

class ModTextEdit {
 public:
  // The text field `id` shows this frame: the buffer while it is being edited, else its value.
  const char* shown(u32 id, const char* value) const;
  // The field became active: it takes the buffer, starting from its value.
  void begin(u32 id, const char* value);
  // The field's text changed while it was being edited.
  void update(u32 id, const char* text);
  // The field lost focus. True, with the text to store, when it was the one being edited.
  bool end(u32 id, std::string* text);
  u32 owner() const { return owner_; }

 private:
  u32 owner_ = 0;
  std::string edit_;
};
