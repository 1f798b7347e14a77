// The sixteen NAND file handles and the shared host streams behind them.
#include <algorithm>
#include <stdexcept>

#include "ios/fs/host_file_system.hpp"
#include "platform/folder.hpp"

namespace sablon::nand {

namespace {

// Stream positions are the host's signed 32-bit ones.
constexpr u64 kLargestSizableFile = 0x7FFFFFFF;

}  // namespace

u64 HostFile::GetSize() const {
  // The host is asked once and the answer kept, with WriteAt keeping it current. After a failed
  // query the next call asks again.
  if (!size_) {
    std::error_code error;
    size_ = file_.size(error);
  }
  if (!size_ || *size_ > kLargestSizableFile) throw std::runtime_error("file size");
  return *size_;
}

// The byte count and the failure are reported separately, because a read can deliver some bytes
// and still fail.
std::size_t HostFile::ReadAt(u64 offset, u8* buffer, u32 count, bool& failed) const {
  std::error_code error;
  const std::size_t got = file_.read_at(offset, std::span(buffer, count), error);
  failed = static_cast<bool>(error);
  return got;
}

bool HostFile::WriteAt(u64 offset, const u8* buffer, u32 count) {
  std::error_code error;
  const bool written = file_.write_at(offset, std::span(buffer, count), error) == count && !error;
  if (!written) {
    size_.reset();  // a short write may still have grown the file
  } else if (size_) {
    // Only a write past the end grows the cached size: from 100, writing 20 bytes at 40 keeps 100,
    // and at 90 gives 110.
    size_ = std::max(*size_, offset + count);
  }
  return written;
}

// The handle held so far is closed before the new one is taken. Emptying `other` leaves a single
// owner, so its destructor does not close the descriptor again.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (fs_ == other.fs_ && fd_ == other.fd_) return *this;
  if (fs_ && fd_) fs_->Close(*fd_);
  fs_ = other.fs_;
  fd_ = other.fd_;
  other.fd_.reset();
  return *this;
}

FileHandle::~FileHandle() {
  if (fs_ && fd_) fs_->Close(*fd_);
}

// Hands the descriptor over without closing it; from here on the caller must call Close.
u32 FileHandle::Release() {
  if (!fd_) throw std::logic_error("releasing an empty file handle");
  const u32 fd = *fd_;
  fd_.reset();
  return fd;
}

// This and the forwarding calls below dereference fs_ and fd_ unchecked, so the handle must not be
// empty.
Result<u32> FileHandle::Seek(u32 offset, SeekMode mode) const { return fs_->SeekFile(*fd_, offset, mode); }
Result<FileStatus> FileHandle::GetStatus() const { return fs_->GetFileStatus(*fd_); }

// All or nothing for the caller: fewer bytes than asked answer PartialRead, although the position
// has already moved past those that arrived.
Result<u64> FileHandle::Read(u8* buffer, u64 count) const {
  const auto got = fs_->ReadBytesFromFile(*fd_, buffer, static_cast<u32>(count));
  if (!got) return got.code();
  if (*got != count) return ResultCode::PartialRead;
  return count;
}

Result<u32> FileHandle::Write(const u8* buffer, u32 count) const { return fs_->WriteBytesToFile(*fd_, buffer, count); }

HostFileSystem::Handle* HostFileSystem::GetHandleFromFd(u32 fd) {
  if (fd >= kHandleCount || !handles_[fd].in_use) return nullptr;
  return &handles_[fd];
}

// Stricter than GetHandleFromFd, since the slot must also have a stream. Close uses the looser
// lookup and can free a slot without one.
HostFileSystem::Handle* HostFileSystem::GetUsableHandle(u32 fd) {
  Handle* handle = GetHandleFromFd(fd);
  return handle && handle->file ? handle : nullptr;
}

// Takes the lowest free slot and marks it in use at once, so a caller that then fails has to reset
// it.
HostFileSystem::Handle* HostFileSystem::AssignFreeHandle() {
  for (Handle& handle : handles_) {
    if (handle.in_use) continue;
    handle = Handle{};
    handle.in_use = true;
    return &handle;
  }
  return nullptr;
}

// Handles on the same host path share one HostFile, and with it one cached size, so a write
// through one handle is seen by the others. Positions and modes stay with each handle.
std::shared_ptr<HostFile> HostFileSystem::OpenHostFile(const std::string& host_path) {
  if (const auto found = host_file_cache_.find(host_path); found != host_file_cache_.end()) {
    if (auto shared = found->second.lock()) return shared;
  }
  std::error_code error;
  auto file = platform::File::open(host::Utf8Path(host_path), {.mode = platform::OpenMode::ReadWrite}, error);
  if (!file) return nullptr;
  // The cache holds weak references only. When the last handle lets go, this deleter closes the
  // stream and removes its entry, so the cache must outlive the streams.
  std::shared_ptr<HostFile> shared{new HostFile(std::move(*file)), [this, host_path](HostFile* released) {
                                     delete released;
                                     host_file_cache_.erase(host_path);
                                   }};
  host_file_cache_[host_path] = shared;
  return shared;
}

Result<FileHandle> HostFileSystem::OpenFile(u32, u16, const std::string& path, Mode mode) {
  // The slot is claimed before the path is looked at, so with all slots taken even a missing file
  // answers NoHandle. The failing returns below give the slot back.
  Handle* handle = AssignFreeHandle();
  if (!handle) return ResultCode::NoHandle;
  const std::string host_path = BuildFilename(path).host_path;
  const auto kind = platform::entry_kind(host::Utf8Path(host_path), true);
  if (kind == platform::EntryKind::Directory) {
    *handle = Handle{};
    return ResultCode::BadArgument;
  }
  if (kind != platform::EntryKind::File) {
    *handle = Handle{};
    return ResultCode::Missing;
  }
  handle->file = OpenHostFile(host_path);
  if (!handle->file) {
    *handle = Handle{};
    // The file exists at this point, so a failed open is reported as NoAccess and not as Missing.
    return ResultCode::NoAccess;
  }
  handle->nand_path = path;
  handle->mode = mode;
  handle->position = 0;
  return FileHandle{this, ConvertHandleToFd(handle)};
}

// Resetting the slot drops its share of the stream, and the host file closes only when no other
// handle uses it.
ResultCode HostFileSystem::Close(u32 fd) {
  Handle* handle = GetHandleFromFd(fd);
  if (!handle) return ResultCode::BadArgument;
  *handle = Handle{};
  return ResultCode::Ok;
}

Result<u32> HostFileSystem::ReadBytesFromFile(u32 fd, u8* buffer, u32 count) {
  Handle* handle = GetUsableHandle(fd);
  if (!handle) return ResultCode::BadArgument;
  if (!(handle->mode & kModeRead)) return ResultCode::NoAccess;
  const u64 size = handle->file->GetSize();
  // Cuts the request at the end of the file: size 100, position 90 and count 40 read 10 bytes. At
  // or past the end it reads 0, which is a success.
  count = handle->position < size ? static_cast<u32>(std::min<u64>(count, size - handle->position)) : 0;
  bool failed = false;
  const std::size_t got = handle->file->ReadAt(handle->position, buffer, count, failed);
  // An error with missing bytes leaves the position where it was; a short read without an error
  // counts as success.
  if (got < count && failed) return ResultCode::NoAccess;
  handle->position += static_cast<u32>(got);
  return static_cast<u32>(got);
}

Result<u32> HostFileSystem::WriteBytesToFile(u32 fd, const u8* buffer, u32 count) {
  Handle* handle = GetUsableHandle(fd);
  if (!handle) return ResultCode::BadArgument;
  if (!(handle->mode & kModeWrite)) return ResultCode::NoAccess;
  // The write goes to the handle's own position in one positioned call, so no separate seek can fail
  // and send the bytes elsewhere; a refused or short write answers NoAccess with the position kept.
  if (!handle->file->WriteAt(handle->position, buffer, count)) return ResultCode::NoAccess;
  handle->position += count;
  return count;
}

Result<u32> HostFileSystem::SeekFile(u32 fd, u32 offset, SeekMode mode) {
  Handle* handle = GetUsableHandle(fd);
  if (!handle) return ResultCode::BadArgument;
  // The sums are unsigned and wrap, so an offset of 0xFFFFFFFC acts as -4: from position 100 it
  // gives 96.
  u32 target;
  switch (mode) {
    case SeekMode::Set: target = offset; break;
    case SeekMode::Current: target = handle->position + offset; break;
    case SeekMode::End: target = static_cast<u32>(handle->file->GetSize()) + offset; break;
    default: return ResultCode::BadArgument;
  }
  // Seeking past the end is refused, so a seek cannot open a gap before the next write. The end
  // itself is allowed, which appending relies on.
  if (target > handle->file->GetSize()) return ResultCode::BadArgument;
  handle->position = target;
  return target;
}

Result<FileStatus> HostFileSystem::GetFileStatus(u32 fd) {
  Handle* handle = GetUsableHandle(fd);
  if (!handle) return ResultCode::BadArgument;
  return FileStatus{handle->position, static_cast<u32>(handle->file->GetSize())};
}

}  // namespace sablon::nand
