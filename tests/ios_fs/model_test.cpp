// Random operations through the public interface, checked against a small in-memory model of the tree
// (entries, listing order, metadata, contents, usage), across remounts.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "mounted_profile.hpp"

namespace sablon::testing {
namespace {

// What the test believes about one file or folder. The modes are in the order owner, group, other,
// and a folder names its children without their paths, so a moved folder's child list stays valid.
struct ModelEntry {
  bool is_file = false;
  u32 owner = 0;
  u16 group = 0;
  u8 modes[3] = {3, 3, 3};
  u8 attribute = 0;
  std::vector<u8> data;
  std::vector<std::string> children;  // in the order they were added
};

// Keeps the whole tree in one map from full path to entry. Each entry but the root is also named
// once in its parent's child list, and add, remove and move must keep the two in step.
class Model {
 public:
  Model() { entries_["/"] = {}; }
  bool exists(const std::string& path) const { return entries_.count(path) != 0; }
  const ModelEntry& at(const std::string& path) const { return entries_.at(path); }
  ModelEntry& at(const std::string& path) { return entries_.at(path); }
  // "/tmp" has its last slash at 0 and yields "/", while "/a/b" yields "/a".
  static std::string parent_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  static std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  static std::string join(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
  }
  // The parent must exist and the path must be new; adding a path twice would list its name twice.
  void add(const std::string& path, ModelEntry entry) {
    entries_[path] = std::move(entry);
    at(parent_of(path)).children.push_back(name_of(path));
  }
  void remove(const std::string& path) {
    // The loop walks a copy, since each recursive call erases a name from the original list. The
    // root must not be passed in, as it has no name in a parent's list.
    for (const auto& child : std::vector(at(path).children)) remove(join(path, child));
    auto& siblings = at(parent_of(path)).children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), name_of(path)));
    entries_.erase(path);
  }
  void move(const std::string& from, const std::string& to) {
    const bool replaced = exists(to);
    if (replaced) {
      // Only the children of a replaced folder go. Its own name stays in the parent's list, so the
      // moved entry takes over its place in the listing, whereas a move to a new name is appended
      // like a fresh entry.
      for (const auto& child : std::vector(at(to).children)) remove(join(to, child));
    }
    ModelEntry moved = at(from);
    const auto children = moved.children;
    // The subtree moves with its entry.
    std::map<std::string, ModelEntry> subtree;
    // The descendants must be copied under their new paths before remove(from) deletes them along
    // with the source.
    collect(from, to, subtree);
    remove(from);
    if (replaced) {
      entries_[to] = moved;
    } else {
      add(to, moved);
    }
    for (auto& [path, entry] : subtree) entries_[path] = std::move(entry);
  }
  std::vector<std::string> listing(const std::string& folder) const {
    const auto& children = at(folder).children;
    // The newest entry comes first, the reverse of the order of adding.
    return {children.rbegin(), children.rend()};
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& [path, entry] : entries_) out.push_back(path);
    return out;
  }
  u32 clusters() const {
    u32 total = 0;
    // Each file rounds up to whole 16384-byte clusters by itself: 0 bytes take none, 16384 take
    // one and 16385 take two.
    for (const auto& [path, entry] : entries_) total += static_cast<u32>((entry.data.size() + 16383) / 16384);
    return total;
  }
  u32 inodes() const { return static_cast<u32>(entries_.size()); }

 private:
  void collect(const std::string& from, const std::string& to, std::map<std::string, ModelEntry>& out) const {
    for (const auto& child : at(from).children) {
      out[join(to, child)] = at(join(from, child));
      collect(join(from, child), join(to, child), out);
    }
  }
  std::map<std::string, ModelEntry> entries_;
};

// Compares every entry the model knows, then the usage of the whole tree. The listings also catch
// entries that exist only on the mounted side. The root's attributes are left out of the
// comparison.
void expect_same(WiiFs* nand, const Model& model, int step) {
  for (const auto& path : model.paths()) {
    const ModelEntry& entry = model.at(path);
    if (path != "/") {
      const Attributes a = attributes(nand, path);
      ASSERT_EQ(a.result, 0) << path << " at step " << step;
      EXPECT_EQ(a.owner, entry.owner) << path << " at step " << step;
      EXPECT_EQ(a.group, entry.group) << path;
      EXPECT_EQ((std::array{a.owner_mode, a.group_mode, a.other_mode}),
                (std::array{entry.modes[0], entry.modes[1], entry.modes[2]}))
          << path;
      EXPECT_EQ(a.attribute, entry.attribute) << path;
    }
    if (entry.is_file) {
      EXPECT_EQ(read_file(nand, path), entry.data) << path << " at step " << step;
    } else {
      EXPECT_EQ(list(nand, path), model.listing(path)) << path << " at step " << step;
    }
  }
  const auto root = path_buffer("/");
  u32 clusters = 0, inodes = 0;
  ASSERT_EQ(wii_fs_directory_usage(nand, root.data(), &clusters, &inodes), 0);
  EXPECT_EQ(clusters, model.clusters()) << "at step " << step;
  EXPECT_EQ(inodes, model.inodes()) << "at step " << step;
}

TEST(NandModel, RandomOperationsAgreeWithTheModelAcrossRemounts) {
  TemporaryFolder folder("model");
  ProfileBuilder(folder.path());
  Model model;
  model.add("/tmp", {});
  // The fixed seed repeats the same run each time, so a step number in a failure message can be
  // reached again.
  std::mt19937 random(20261228);
  // Picks a random path among those the predicate accepts, or an empty string if there is none.
  // The candidates come in the map's sorted order, which keeps the choice repeatable.
  const auto pick = [&](auto&& wanted) -> std::string {
    std::vector<std::string> candidates;
    for (const auto& path : model.paths()) {
      if (wanted(path)) candidates.push_back(path);
    }
    if (candidates.empty()) return {};
    return candidates[random() % candidates.size()];
  };
  const auto is_file = [&](const std::string& p) { return model.at(p).is_file; };
  // Counts slashes, so "/" and "/a" both have depth 1 and "/a/b" has 2.
  const auto depth = [](const std::string& p) { return std::count(p.begin(), p.end(), '/'); };
  const char* names[] = {"a", "b", "c", "save.bin", "banner", "x.y", "data"};

  auto nand = mount(folder.path());
  for (int step = 0; step < 600; ++step) {
    const int op = static_cast<int>(random() % 7);
    if (op <= 1) {  // create
      const bool file = op == 0;
      // Files at the root are the host's own and never listed, so the guest's files live below it.
      const std::string parent =
          pick([&](const std::string& p) { return !model.at(p).is_file && depth(p) < 5 && !(file && p == "/"); });
      const std::string path = Model::join(parent, names[random() % std::size(names)]);
      const s32 expected = model.exists(path) ? -105 : 0;
      const u8 mode = static_cast<u8>(random() % 4);
      ASSERT_EQ(file ? create_file(nand.get(), path, 3, mode, 3) : create_directory(nand.get(), path, 3, mode, 3),
                expected)
          << path;
      if (expected == 0) model.add(path, ModelEntry{.is_file = file, .modes = {3, mode, 3}});
    } else if (op == 2) {  // write
      const std::string path = pick(is_file);
      if (path.empty()) continue;
      auto data = pattern(random() % 40000, static_cast<u8>(step));
      ASSERT_EQ(write_file(nand.get(), path, data), static_cast<s32>(data.size()));
      auto& stored = model.at(path).data;
      // Writing does not shorten a file: 10000 bytes written over 30000 replace the start and
      // leave the last 20000.
      if (stored.size() < data.size()) stored.resize(data.size());
      std::copy(data.begin(), data.end(), stored.begin());
    } else if (op == 3) {  // delete
      // The root cannot be removed, and /tmp is left alone because mounting resets it.
      const std::string path = pick([&](const std::string& p) { return p != "/" && p != "/tmp"; });
      if (path.empty()) continue;
      ASSERT_EQ(delete_entry(nand.get(), path), 0) << path;
      model.remove(path);
    } else if (op == 4) {  // move
      const std::string from = pick([&](const std::string& p) { return p != "/" && p != "/tmp"; });
      if (from.empty()) continue;
      const bool file = model.at(from).is_file;
      const std::string parent =
          pick([&](const std::string& p) { return !model.at(p).is_file && !(file && p == "/"); });
      const std::string name = model.at(from).is_file ? Model::name_of(from) : names[random() % std::size(names)];
      const std::string to = Model::join(parent, name);
      // Moving "/a" to "/data/x.y" when "/a/b/save.bin" lies below it gives a longest new path of
      // 9 + 13 - 2 = 20 characters.
      std::size_t longest = from.size();
      for (const auto& path : model.paths()) {
        if (path.starts_with(from + "/")) longest = std::max(longest, path.size());
      }
      if (to.size() + longest - from.size() > 64) continue;  // the moved tree must stay nameable
      s32 expected = 0;
      // Refused are a move onto itself, into its own subtree, or over one of its own ancestors.
      // The added slash keeps "/ab" from counting as something below "/a".
      if (to == from || to.starts_with(from + "/") || from.starts_with(to + "/")) {
        expected = -101;
      } else if (model.exists(to) && model.at(to).is_file != model.at(from).is_file) {
        expected = -101;
      }
      ASSERT_EQ(rename_entry(nand.get(), from, to), expected) << from << " -> " << to;
      if (expected == 0) model.move(from, to);
    } else if (op == 5) {  // re-own
      const std::string path = pick([&](const std::string& p) { return p != "/" && p != "/tmp"; });
      if (path.empty()) continue;
      ModelEntry& entry = model.at(path);
      const u32 owner = random() % 3 == 0 ? 0x1000 + random() % 4 : entry.owner;
      const u16 group = static_cast<u16>(random() % 5);
      const u8 attribute = static_cast<u8>(random());
      const auto record = attribute_record(path, owner, group, 3, 1, static_cast<u8>(random() % 4), attribute);
      // A file that already holds data refuses a new owner with -115, while its group, modes and
      // attribute can still change as long as the owner stays the same.
      const s32 expected = owner != entry.owner && entry.is_file && !entry.data.empty() ? -115 : 0;
      ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, record), expected) << path;
      if (expected == 0) {
        entry.owner = owner, entry.group = group, entry.attribute = attribute;
        // The three mode bytes are taken from the record itself, so the model gets the same random
        // last mode that was sent.
        std::copy_n(&record[70], 3, entry.modes);
      }
    } else {  // remount
      // The old mount is released first; assigning directly would open the new one while the old
      // one still exists.
      nand.reset();
      nand = mount(folder.path());
      ASSERT_NE(nand, nullptr);
    }
    // Compares after steps 49, 99 and so on up to 599.
    if (step % 50 == 49) {
      ASSERT_NO_FATAL_FAILURE(expect_same(nand.get(), model, step));
    }
  }
  // The last comparison runs on a fresh mount, so it covers what was stored rather than what was
  // held in memory.
  nand.reset();
  nand = mount(folder.path());
  expect_same(nand.get(), model, 600);
}

}  // namespace
}  // namespace sablon::testing
