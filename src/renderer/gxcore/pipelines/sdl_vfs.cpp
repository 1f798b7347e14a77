/*
 * Lets SQLite open a database through an SDL_IOStream, for reading only. register_sdl_vfs hands
 * g_sdlVfs to SQLite, which then calls vfs_open; that puts a stream into an SdlFile and attaches
 * kIoMethods, and later work on the file goes through the file_ functions until file_close.
 * Writes, truncation and deletion report SQLITE_READONLY, and locks are granted without being
 * taken. Randomness, sleeping and the clock are passed on to the default VFS kept in pAppData.
 */
#include "renderer/gxcore/pipelines/sdl_vfs.hpp"

#include <SDL3/SDL_iostream.h>
#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace orlith::gfx {

namespace {

// SQLite allocates szOsFile bytes and passes them around as a sqlite3_file*, so base has to stay
// the first member for the casts below to hold.
struct SdlFile {
  sqlite3_file base;
  SDL_IOStream* stream;
};
// Two 8-byte pointers; a build with 32-bit pointers stops here.
static_assert(sizeof(SdlFile) == 16);

constexpr std::int64_t kMaxTransfer = 0x7FFFFFFF;

sqlite3_vfs* default_vfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int file_close(sqlite3_file* file) {
  auto* f = reinterpret_cast<SdlFile*>(file);
  if (f->stream != nullptr) SDL_CloseIO(f->stream);
  f->stream = nullptr;
  return SQLITE_OK;
}

int file_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* f = reinterpret_cast<SdlFile*>(file);
  if (f->stream == nullptr || offset < 0 || amount < 0) return SQLITE_IOERR_READ;
  // SQLite names an offset with each read, so the position left by an earlier call does not
  // matter.
  if (SDL_SeekIO(f->stream, offset, SDL_IO_SEEK_SET) < 0) return SQLITE_IOERR_SEEK;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  // SDL may deliver fewer bytes than asked, so the loop runs until the amount is complete or a
  // read gives nothing.
  while (done < amount) {
    const std::size_t got = SDL_ReadIO(f->stream, bytes + done, static_cast<std::size_t>(amount - done));
    if (got == 0) {
      if (SDL_GetIOStatus(f->stream) == SDL_IO_STATUS_EOF) {
        // SQLite relies on the rest of the buffer being zeroed on a short read: with 4096 bytes
        // wanted and 1000 left in the file, bytes 1000 to 4095 become zero.
        std::memset(bytes + done, 0, static_cast<std::size_t>(amount - done));
        return SQLITE_IOERR_SHORT_READ;
      }
      return SQLITE_IOERR_READ;
    }
    if (done + static_cast<std::int64_t>(got) > kMaxTransfer) return SQLITE_IOERR_READ;
    done += static_cast<std::int64_t>(got);
  }
  return SQLITE_OK;
}

int file_readonly(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int file_truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int file_sync(sqlite3_file*, int) { return SQLITE_OK; }

int file_size(sqlite3_file* file, sqlite3_int64* size) {
  auto* f = reinterpret_cast<SdlFile*>(file);
  if (size == nullptr || f->stream == nullptr) return SQLITE_IOERR_FSTAT;
  const Sint64 length = SDL_GetIOSize(f->stream);
  if (length < 0) return SQLITE_IOERR_FSTAT;
  *size = length;
  return SQLITE_OK;
}

// Fills both the xLock and the xUnlock slot.
int file_lock(sqlite3_file*, int) { return SQLITE_OK; }

int file_check_reserved(sqlite3_file*, int* out) {
  if (out != nullptr) *out = 0;
  return SQLITE_OK;
}

int file_control(sqlite3_file*, int op, void* arg) {
  switch (op) {
    case SQLITE_FCNTL_LOCKSTATE:
    case SQLITE_FCNTL_HAS_MOVED:
      if (arg != nullptr) *static_cast<int*>(arg) = 0;
      return SQLITE_OK;
    case SQLITE_FCNTL_SIZE_HINT: return SQLITE_OK;
    // SQLITE_NOTFOUND is how a VFS tells SQLite that it does not handle an operation.
    default: return SQLITE_NOTFOUND;
  }
}

int file_sector_size(sqlite3_file*) { return 4096; }
// The immutable flag lets SQLite skip locking and change detection, which fits the lock functions
// above; it holds only while the file is not rewritten during use.
int file_device_characteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE | SQLITE_IOCAP_UNDELETABLE_WHEN_OPEN; }

const sqlite3_io_methods kIoMethods = {
    1,
    file_close,
    file_read,
    file_readonly,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_lock,
    file_check_reserved,
    file_control,
    file_sector_size,
    file_device_characteristics,
};

int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* f = reinterpret_cast<SdlFile*>(file);
  // Clears pMethods before any return: after a failed open SQLite still calls xClose if pMethods
  // is set.
  std::memset(f, 0, sizeof *f);
  if (name == nullptr || (flags & SQLITE_OPEN_READONLY) == 0 || (flags & SQLITE_OPEN_READWRITE) != 0) {
    return SQLITE_CANTOPEN;
  }
  f->stream = SDL_IOFromFile(name, "rb");
  if (f->stream == nullptr) return SQLITE_CANTOPEN;
  f->base.pMethods = &kIoMethods;
  if (out_flags != nullptr) *out_flags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

int vfs_delete(sqlite3_vfs*, const char*, int) { return SQLITE_READONLY; }

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  if (out == nullptr) return SQLITE_IOERR_ACCESS;
  if (flags == SQLITE_ACCESS_READWRITE || name == nullptr) {
    *out = 0;
    return SQLITE_OK;
  }
  // Existence is tested by opening, so the answer matches what vfs_open could read. A missing file
  // is a result of 0, not an error.
  SDL_IOStream* stream = SDL_IOFromFile(name, "rb");
  *out = stream != nullptr ? 1 : 0;
  if (stream != nullptr) SDL_CloseIO(stream);
  return SQLITE_OK;
}

int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (out == nullptr || name == nullptr || size < 1) return SQLITE_CANTOPEN;
  // The name is passed on as given, without making it absolute, so SDL_IOFromFile resolves it by
  // its own rules.
  sqlite3_snprintf(size, out, "%s", name);
  return SQLITE_OK;
}

void* vfs_dl_open(sqlite3_vfs*, const char*) { return nullptr; }
void vfs_dl_error(sqlite3_vfs*, int size, char* out) {
  if (out != nullptr && size > 0) sqlite3_snprintf(size, out, "%s", "Dynamic loading is unsupported");
}
void (*vfs_dl_sym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void vfs_dl_close(sqlite3_vfs*, void*) {}

int vfs_randomness(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* base = default_vfs(vfs);
  if (base != nullptr && base->xRandomness != nullptr) return base->xRandomness(base, size, out);
  std::memset(out, 0, static_cast<std::size_t>(size));
  return size;
}

int vfs_sleep(sqlite3_vfs* vfs, int microseconds) {
  sqlite3_vfs* base = default_vfs(vfs);
  if (base != nullptr && base->xSleep != nullptr) return base->xSleep(base, microseconds);
  return microseconds;
}

int vfs_current_time(sqlite3_vfs* vfs, double* out) {
  sqlite3_vfs* base = default_vfs(vfs);
  if (base != nullptr && base->xCurrentTime != nullptr) return base->xCurrentTime(base, out);
  *out = 2440587.5;
  return SQLITE_OK;
}

int vfs_last_error(sqlite3_vfs*, int, char*) { return 0; }

sqlite3_vfs g_sdlVfs = {
    1,
    static_cast<int>(sizeof(SdlFile)),
    4096,
    nullptr,
    kSdlVfsName,
    nullptr,
    vfs_open,
    vfs_delete,
    vfs_access,
    vfs_full_pathname,
    vfs_dl_open,
    vfs_dl_error,
    vfs_dl_sym,
    vfs_dl_close,
    vfs_randomness,
    vfs_sleep,
    vfs_current_time,
    vfs_last_error,
};

std::once_flag g_registerOnce;
int g_sdlVfsRegisterResult = SQLITE_ERROR;

}  // namespace

int register_sdl_vfs() {
  std::call_once(g_registerOnce, [] {
    // The default VFS is looked up before registration, so the delegating functions have their
    // target by the time SQLite can call them.
    g_sdlVfs.pAppData = sqlite3_vfs_find(nullptr);
    // The 0 keeps this VFS from becoming the default; a connection has to ask for it by name.
    g_sdlVfsRegisterResult = sqlite3_vfs_register(&g_sdlVfs, 0);
  });
  return g_sdlVfsRegisterResult;
}

}  // namespace orlith::gfx
