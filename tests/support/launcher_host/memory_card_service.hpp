// A card service for tests that keeps its card files in memory: drafts per slot with revisions, copies,
// deletes, imports and exports of single saves, Save and Save As (never over an existing file), and the
// two backup folders. Requests made against an older revision are refused. One service at a time.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "launcher/api/card_service.hpp"

namespace sablon::testing {

// Answers the launcher's card service table from plain containers. `table()` hands out captureless
// callbacks whose context is the service itself; `execute` changes the slot a request names, and
// `info` rebuilds that slot's record from its draft on demand. Edits touch only a draft and mark
// it dirty, while Save and Save As copy the draft into `cards`. The revision read through `info`
// has to come back with a copy, delete or export, or the request is refused.
class MemoryCardService {
 public:
  struct Save {
    std::string file;
    std::string title;
    u32 blocks = 1;
    u32 icon_frames = 0;
  };
  // An owned copy of the C request, so the log stays readable after the caller's path text is
  // gone; a null path is kept as an empty one.
  struct Request {
    s32 op;
    s32 slot;
    s32 target_slot;
    s32 confirmed;
    u64 save;
    u64 revision;
    std::string path;
  };

  // Card files and single-save files, by path.
  std::map<std::string, std::vector<Save>> cards;
  std::map<std::string, Save> single_saves;
  // A path without an entry counts as writable. `info` and Save look here; Save As does not.
  std::map<std::string, bool> read_only;
  std::string backup[2];
  std::vector<Request> requests;
  bool refuse_create = false;
  int destroyed = 0;

  MemoryCardService() { current_ = this; }
  ~MemoryCardService() { current_ = nullptr; }
  // A copy would share the static pointer, and its destructor would clear it while the first
  // service still lives.
  MemoryCardService(const MemoryCardService&) = delete;
  MemoryCardService& operator=(const MemoryCardService&) = delete;

  TrelkLauncherCCardService table() const {
    TrelkLauncherCCardService t{};
    t.version = kTrelkCardServiceVersion;
    // `create` is given no context, so it finds the service through the static pointer and returns
    // it as the context of the later calls.
    t.create = [] { return current_->refuse_create ? nullptr : static_cast<void*>(current_); };
    // Only counted: the service belongs to whoever constructed it, not to the table's user.
    t.destroy = [](void* context) { ++self(context).destroyed; };
    t.info = [](void* context, s32 slot) { return self(context).info(slot); };
    t.execute = [](void* context, const TrelkLauncherCCardRequest* request, char* error, s32 size) {
      std::string failure;
      const bool ok = self(context).execute(*request, failure);
      // A failure text longer than the buffer is cut but still terminated; on success the buffer
      // is left untouched.
      if (!ok) std::snprintf(error, static_cast<std::size_t>(size), "%s", failure.c_str());
      return ok ? 1 : 0;
    };
    t.backup_folder = [](void* context, s32 which) {
      // An unset folder answers an empty text, not null, and the pointer holds only until that
      // folder is set again.
      return which == 0 || which == 1 ? self(context).backup[which].c_str() : nullptr;
    };
    return t;
  }

  // These three readers index directly, so the slot must be 0 or 1.
  bool dirty(int slot) const { return slots_[slot].dirty; }
  u64 revision(int slot) const { return slots_[slot].revision; }
  const std::vector<Save>& draft(int slot) const { return slots_[slot].draft; }
  // Another program's change of a draft: its revision moves on.
  void touch(int slot) { ++slots_[slot].revision; }

 private:
  struct Slot {
    std::string path;
    bool loaded = false;
    bool dirty = false;
    // Carried on when another card is opened, so a number taken from an earlier card does not
    // match again.
    u64 revision = 1;
    std::vector<Save> draft;
    std::vector<TrelkLauncherCCardSave> records;
    TrelkLauncherCCardInfo info{};
  };

  static MemoryCardService& self(void* context) { return *static_cast<MemoryCardService*>(context); }

  const TrelkLauncherCCardInfo* info(s32 slot) {
    if (slot != 0 && slot != 1) return nullptr;
    Slot& s = slots_[slot];
    // The result points into the slot's records and the draft's strings, so it is good only until
    // the draft changes or this slot is asked again.
    s.records.clear();
    u16 used = 0;
    int block = 0;
    for (const Save& save : s.draft) {
      TrelkLauncherCCardSave r{};
      r.file = save.file.c_str();
      r.title = save.title.c_str();
      r.region = "NTSC-U";
      r.game_id = save.file.c_str();
      r.raw_title = save.title.c_str();
      r.size = save.blocks * 8192ull;
      r.blocks = save.blocks;
      r.icon_frames = save.icon_frames;
      for (u32 f = 0; f < 3; ++f)
        for (int p = 0; p < 256; ++p) {
          // The first byte is 40, 120 or 200 by frame, which keeps the frames distinguishable; all
          // three are filled whatever `icon_frames` says.
          r.icons[f][p * 4] = static_cast<u8>(40 + 80 * f);
          r.icons[f][p * 4 + 1] = static_cast<u8>(p);
          r.icons[f][p * 4 + 2] = 200;
          r.icons[f][p * 4 + 3] = 255;
        }
      s.records.push_back(r);
      // Saves take blocks from bit 0 upwards: saves of 2 and 3 blocks give used = 0x1F and 10
      // free. The bound of 15 keeps the free count from going negative.
      for (u32 b = 0; b < save.blocks && block < 15; ++b) used |= static_cast<u16>(1u << block++);
    }
    s.info = TrelkLauncherCCardInfo{};
    s.info.path = s.path.empty() ? nullptr : s.path.c_str();
    s.info.loaded = s.loaded ? 1 : 0;
    s.info.valid_card = s.loaded ? 1 : 0;
    s.info.valid_structure = s.loaded ? 1 : 0;
    s.info.writable = s.loaded && !read_only[s.path] ? 1 : 0;
    s.info.dirty = s.dirty ? 1 : 0;
    s.info.free_blocks = 15 - block;
    s.info.used_blocks = used;
    s.info.revision = s.revision;
    s.info.save_count = s.records.size();
    // Taken after the loop, because a push may move the vector's storage.
    s.info.saves = s.records.data();
    return &s.info;
  }

  bool execute(const TrelkLauncherCCardRequest& r, std::string& failure) {
    // Logged before any check, so refused requests appear too.
    requests.push_back({r.op, r.slot, r.target_slot, r.confirmed, r.save, r.revision, r.path ? r.path : ""});
    if (r.slot != 0 && r.slot != 1) return fail(failure, "No such card slot.");
    Slot& s = slots_[r.slot];
    const std::string path = r.path != nullptr ? r.path : "";
    auto stale = [&] { return r.revision != s.revision; };
    switch (r.op) {
      case TRELK_CARD_OPEN: {
        if (path.empty()) {
          // An empty path unloads the slot, yet the revision still moves on, so requests made
          // against the old card go stale.
          s = Slot{{}, false, false, s.revision + 1, {}, {}, {}};
          return true;
        }
        auto found = cards.find(path);
        if (found == cards.end()) return fail(failure, "No memory card at " + path + ".");
        s = Slot{path, true, false, s.revision + 1, found->second, {}, {}};
        return true;
      }
      case TRELK_CARD_DISCARD:
        // Reads the stored card again, so edits since the last open or save are lost.
        s.draft = s.loaded ? cards[s.path] : std::vector<Save>{};
        s.dirty = false;
        ++s.revision;
        return true;
      case TRELK_CARD_COPY_SAVE: {
        if (stale()) return fail(failure, "The card changed since the save was chosen; nothing was copied.");
        if (r.target_slot != 0 && r.target_slot != 1) return fail(failure, "No such card slot.");
        Slot& t = slots_[r.target_slot];
        if (!t.loaded || r.save >= s.draft.size()) return fail(failure, "Nothing to copy.");
        // Only the target changes: it turns dirty and gets a new revision, while a different
        // source slot keeps its own.
        t.draft.push_back(s.draft[r.save]);
        t.dirty = true;
        ++t.revision;
        return true;
      }
      case TRELK_CARD_DELETE_SAVE:
        // Saves are named by index. With three saves, deleting index 0 makes the old index 2
        // answer to 1, so an outdated index could hit the wrong save.
        if (stale()) return fail(failure, "The card changed since the save was chosen; nothing was deleted.");
        if (r.confirmed == 0 || r.save >= s.draft.size()) return fail(failure, "Nothing to delete.");
        s.draft.erase(s.draft.begin() + static_cast<long>(r.save));
        s.dirty = true;
        ++s.revision;
        return true;
      case TRELK_CARD_IMPORT_SAVE: {
        auto found = single_saves.find(path);
        if (found == single_saves.end()) return fail(failure, "Not a single-save file.");
        s.draft.push_back(found->second);
        s.dirty = true;
        ++s.revision;
        return true;
      }
      case TRELK_CARD_EXPORT_SAVE:
        if (stale()) return fail(failure, "The card changed since the save was chosen; nothing was exported.");
        if (r.save >= s.draft.size()) return fail(failure, "Nothing to export.");
        // Replaces any single save already at this path; the draft is only read, so neither its
        // dirty flag nor its revision changes.
        single_saves[path] = s.draft[r.save];
        return true;
      case TRELK_CARD_SAVE:
        if (backup[0].empty() || backup[1].empty()) return fail(failure, "Choose both backup folders first.");
        if (read_only[s.path]) return fail(failure, "The card file is read-only.");
        cards[s.path] = s.draft;
        s.dirty = false;
        // The revision stays as it is, since the draft's contents and indexes did not change.
        return true;
      case TRELK_CARD_SAVE_AS:
        if (backup[0].empty() || backup[1].empty()) return fail(failure, "Choose both backup folders first.");
        if (cards.count(path) != 0) return fail(failure, "That file exists; Save As never replaces a file.");
        cards[path] = s.draft;
        // The slot now belongs to the new file, so a later Save writes there and the old card
        // keeps its stored contents.
        s.path = path;
        s.dirty = false;
        ++s.revision;
        return true;
      case TRELK_CARD_SET_PRIMARY_BACKUP: backup[0] = path; return true;
      case TRELK_CARD_SET_SECONDARY_BACKUP: backup[1] = path; return true;
      default: return fail(failure, "Unknown request.");
    }
  }

  static bool fail(std::string& failure, std::string text) {
    // Always returns false, so a case can set the text and refuse in one statement.
    failure = std::move(text);
    return false;
  }

  Slot slots_[2];
  static inline MemoryCardService* current_ = nullptr;
};

}  // namespace sablon::testing
