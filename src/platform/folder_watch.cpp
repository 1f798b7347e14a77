#include "platform/folder_watch.hpp"

#include "platform/folder_notices.hpp"
#include "platform/path_text.hpp"

namespace sablon::platform {

namespace {

void mark_stale(WatchedFolder& folder) {
  folder.stale = true;
  for (auto* above = folder.parent; above && !above->stale_below; above = above->parent) above->stale_below = true;
}

std::vector<FolderTree> emit(const WatchedFolder& folder) {
  std::vector<FolderTree> nodes;
  nodes.reserve(folder.entries.size());
  for (const auto& entry : folder.entries) {
    FolderTree node{entry, {}};
    if (entry.kind == EntryKind::Directory) {
      if (const auto sub = folder.folders.find(entry.name); sub != folder.folders.end())
        node.children = emit(*sub->second);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

template <typename Visit>
void each_folder(WatchedFolder& folder, Visit&& visit) {
  visit(folder);
  for (auto& [name, sub] : folder.folders) each_folder(*sub, visit);
}

}  // namespace

FolderWatch::FolderWatch(std::filesystem::path root) : root_(std::move(root)) {}

FolderWatch::~FolderWatch() = default;

void FolderWatch::forget(Folder& folder) {
  for (auto& [name, sub] : folder.folders) forget(*sub);
  folder.folders.clear();
  if (notices_) notices_->unwatch(folder);
}

void FolderWatch::drop_tree() {
  if (tree_) forget(*tree_);
  tree_.reset();
}

void FolderWatch::stop_watching() {
  drop_tree();
  notices_.reset();
  refused_ = true;
}

bool FolderWatch::take_notices() {
  return notices_->take(tree_, [this](const FolderNotice& notice) {
    switch (notice.kind) {
      case FolderNotice::Kind::LostTrack: drop_tree(); return;
      case FolderNotice::Kind::Changed: mark_stale(*notice.folder); return;
      case FolderNotice::Kind::Unsure: each_folder(*notice.folder, [](Folder& folder) { mark_stale(folder); }); return;
      case FolderNotice::Kind::NameChanged: {
        Folder& folder = *notice.folder;
        mark_stale(folder);
        if (const auto sub = folder.folders.find(notice.name); sub != folder.folders.end()) {
          forget(*sub->second);
          folder.folders.erase(sub);
        }
        return;
      }
    }
  });
}

std::unique_ptr<FolderWatch::Folder> FolderWatch::load(std::intptr_t handle, Folder* parent, std::error_code& error) {
  auto folder = std::make_unique<Folder>();
  folder->parent = parent;
  if (!notices_->watch(*folder, handle, error)) {
    refused_ = true;
    return nullptr;
  }
  if (!refresh(*folder, handle, error)) {
    forget(*folder);
    return nullptr;
  }
  return folder;
}

bool FolderWatch::refresh(Folder& folder, std::intptr_t handle, std::error_code& error) {
  if (folder.stale) {
    auto entries = list_open_folder(handle, error);
    if (!entries) return false;
    // Keep what is known of the folders still there; those gone are forgotten.
    std::map<std::string, std::unique_ptr<Folder>, std::less<>> kept;
    folder.shares_files = false;
    for (const auto& entry : *entries) {
      folder.shares_files |= entry.kind == EntryKind::File && entry.links > 1;
      if (entry.kind != EntryKind::Directory) continue;
      if (auto known = folder.folders.extract(entry.name)) kept.insert(std::move(known));
    }
    for (auto& [name, gone] : folder.folders) forget(*gone);
    folder.folders = std::move(kept);
    folder.entries = std::move(*entries);
    any_shared_ |= folder.shares_files;
    for (const auto& entry : folder.entries) {
      if (entry.kind != EntryKind::Directory || folder.folders.contains(entry.name)) continue;
      const std::intptr_t child = open_folder_at(handle, path_from_utf8(entry.name), error);
      if (child == kNoFolder) return false;
      auto loaded = load(child, &folder, error);
      close_folder(child);
      if (!loaded) return false;
      folder.folders.emplace(entry.name, std::move(loaded));
    }
    folder.stale = false;
  }
  if (folder.stale_below) {
    for (auto& [name, sub] : folder.folders) {
      if (!sub->stale && !sub->stale_below) continue;
      const std::intptr_t child = open_folder_at(handle, path_from_utf8(name), error);
      if (child == kNoFolder) return false;
      const bool ok = refresh(*sub, child, error);
      close_folder(child);
      if (!ok) return false;
    }
    folder.stale_below = false;
  }
  return true;
}

std::optional<std::vector<FolderTree>> FolderWatch::read(std::string_view relative, std::error_code& error) {
  const std::filesystem::path below = path_from_utf8(relative, error);
  if (error) return std::nullopt;
  const std::filesystem::path wanted = relative.empty() ? root_ : root_ / below;
  if (refused_) return read_folder_tree(wanted, error);
  if (!notices_) {
    notices_ = FolderNotices::start(root_);
    if (!notices_) {
      stop_watching();
      return read_folder_tree(wanted, error);
    }
  }
  if (!take_notices()) {
    stop_watching();
    return read_folder_tree(wanted, error);
  }
  if (tree_ && any_shared_) {
    each_folder(*tree_, [](Folder& folder) {
      if (folder.shares_files) mark_stale(folder);
    });
  }
  const std::intptr_t handle = open_folder_at(kNoFolder, root_, error);
  bool ok = handle != kNoFolder;
  if (ok && !tree_) {
    tree_ = load(handle, nullptr, error);
    ok = tree_ != nullptr;
  } else if (ok) {
    ok = refresh(*tree_, handle, error);
  }
  close_folder(handle);
  if (!ok) {
    // The host walk answers, failures included, exactly as it would without the watch.
    if (refused_) stop_watching();
    drop_tree();
    return read_folder_tree(wanted, error);
  }
  const Folder* folder = tree_.get();
  for (std::size_t at = 0; at <= relative.size();) {
    std::size_t end = relative.find('/', at);
    if (end == std::string_view::npos) end = relative.size();
    if (end > at) {
      const auto sub = folder->folders.find(relative.substr(at, end - at));
      if (sub == folder->folders.end()) return read_folder_tree(wanted, error);
      folder = sub->second.get();
    }
    at = end + 1;
  }
  error.clear();
  return emit(*folder);
}

}  // namespace sablon::platform
