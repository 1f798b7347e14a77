/*
 * Tracks which field owns the edit buffer: begin takes it over, update and end act only for that
 * owner, and shown reads it. Id 0 means no owner, so calls with it change nothing; end frees the
 * buffer and empties it.
 */
#include "launcher/screens/settings/mod_text_edit.hpp"

namespace {

// Option values are at most 127 characters.
std::string cut(const char* text) {
  std::string s = text != nullptr ? text : "";
  if (s.size() > 127) s.resize(127);
  return s;
}

}  // namespace

const char* ModTextEdit::shown(u32 id, const char* value) const {
  if (id != 0 && id == owner_) return edit_.c_str();
  return value != nullptr ? value : "";
}

void ModTextEdit::begin(u32 id, const char* value) {
  if (id == 0 || id == owner_) return;
  owner_ = id;
  edit_ = cut(value);
}

void ModTextEdit::update(u32 id, const char* text) {
  if (id != 0 && id == owner_) edit_ = cut(text);
}

bool ModTextEdit::end(u32 id, std::string* text) {
  if (id == 0 || id != owner_) return false;
  *text = edit_;
  owner_ = 0;
  edit_.clear();
  return true;
}
