// "/dev/es": the guest's title, ticket and content requests, each checked against its fixed shape and
// passed to the title services of the mounted profile, and the title launch that hands the machine over.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ios/fs/wii_es.hpp"
#include "ios/request_args.hpp"
#include "ios/trace.hpp"

namespace sablon::ios {

namespace {

constexpr u64 kSystemMenuTitle = 0x0000000100000002;
constexpr u32 kTicketView = kWiiEsTicketViewSize;
constexpr u32 kTicket = kWiiEsTicketSize;
// The largest n for which 8 * n fits in 32 bits; 0x20000000 titles would wrap to a size of 0 and
// match an empty buffer.
constexpr u32 kMaxTitleCount = 0x1FFFFFFF;
// The same bound for 4-byte content ids: 0x40000000 of them would wrap to 0.
constexpr u32 kMaxContentCount = 0x3FFFFFFF;
// 216 * 19884107 is 4294967112, and one more view would pass 4294967295.
constexpr u32 kMaxTicketViewCount = 19884107;  // 216 * n still fits in 32 bits
// "/title/%08x/%08x/data" is 29 characters; the terminator makes 30.
constexpr u32 kDataPathMinimum = 29;
// Sizes the local path array and caps what is copied to the guest, however large its buffer is.
constexpr u32 kDataPathSize = 30;

enum EsIoctlv : u32 {
  kLaunchTitle = 8,
  kOpenContent = 9,
  kReadContent = 10,
  kCloseContent = 11,
  kTitleCount = 14,
  kTitles = 15,
  kStoredContentCount = 16,
  kStoredContents = 17,
  kTicketViewCount = 18,
  kTicketViews = 19,
  kTmdViewSize = 20,
  kTmdView = 21,
  kConsumption = 22,
  kDeleteTitle = 23,
  kTicketViewOf = 27,
  kDataDirectory = 29,
  kBootTitle = 32,
  kSetUid = 33,
  kSeekContent = 35,
  kOpenTitleContent = 36,
  kUnsupportedQuery = 69,
};

// One object serves one request. Each handler goes through with, checks its vectors, calls the
// title service and stores output only on success. A shape that does not fit leaves by done, which
// keeps the result that run has preset.
class EsRequest {
 public:
  explicit EsRequest(const RequestContext& context)
      : context_(context), state_(context.state), fs_(context.state.file_system) {}

  Answer run() {
    const u32 number = context_.request.number();
    // Tested before the result is preset, so an unknown number fails the step and leaves
    // state.result as it was.
    if (!known(number)) return unsupported(context_);
    // Makes kIosEsInvalid the answer for each handler that returns done() without setting a result
    // of its own.
    state_.result = kIosEsInvalid;
    switch (number) {
      case kLaunchTitle: return launch();
      case kOpenContent:
        return with(1, 0, 8, [&](auto& v) { return only_word(v) ? set(wii_es_content_open(fs_, v.word(0))) : done(); });
      case kReadContent: return read_content();
      case kCloseContent:
        return with(1, 0, 8,
                    [&](auto& v) { return only_word(v) ? set(wii_es_content_close(fs_, v.word(0))) : done(); });
      case kTitleCount: return title_count();
      case kTitles: return titles();
      case kStoredContentCount: return stored_count();
      case kStoredContents: return stored_contents();
      case kTicketViewCount: return ticket_view_count();
      case kTicketViews: return ticket_views();
      case kTmdViewSize: return tmd_size();
      case kTmdView: return tmd_view();
      case kConsumption: return consumption();
      case kDeleteTitle:
        return with(1, 0, 8,
                    [&](auto& v) { return title_vector(v, 0) ? set(wii_es_delete_title(fs_, v.title(0))) : done(); });
      case kTicketViewOf: return ticket_view_of();
      case kDataDirectory: return data_directory();
      case kBootTitle: return boot_title();
      case kSetUid:
        return with(1, 0, 8, [&](auto& v) {
          // The user id is the one stored for this descriptor when the router opened it.
          return title_vector(v, 0)
                     ? set(wii_es_set_uid(fs_, state_.es_user_ids[context_.request.descriptor], v.title(0)))
                     : done();
        });
      case kSeekContent: return seek_content();
      case kOpenTitleContent: return open_title_content();
      // A recognised number with no service behind it: the guest gets kIosEsInvalid and the run
      // goes on, whereas a number that known rejects ends it.
      default: return done();  // kUnsupportedQuery
    }
  }

 private:
  // Has to list each value that the switch in run handles; a case added only there would never be
  // reached.
  static bool known(u32 number) {
    switch (number) {
      case kLaunchTitle:
      case kOpenContent:
      case kReadContent:
      case kCloseContent:
      case kTitleCount:
      case kTitles:
      case kStoredContentCount:
      case kStoredContents:
      case kTicketViewCount:
      case kTicketViews:
      case kTmdViewSize:
      case kTmdView:
      case kConsumption:
      case kDeleteTitle:
      case kTicketViewOf:
      case kDataDirectory:
      case kBootTitle:
      case kSetUid:
      case kSeekContent:
      case kOpenTitleContent:
      case kUnsupportedQuery: return true;
      default: return false;
    }
  }

  // Leaves state.result untouched, so it reports whatever was set before, normally the preset
  // refusal.
  Answer done() { return Answer::Answered; }
  Answer set(s32 result) {
    state_.result = result;
    return Answer::Answered;
  }

  // Runs `body` when the counts match and the table is usable for at least `table_bytes`.
  template <typename Body>
  Answer with(u32 in, u32 io, u32 table_bytes, Body body) {
    // Counts that differ from `in` and `io` leave v empty, and its vectors must not be read before
    // the ok() test. Each table entry takes 8 bytes, so 2 inputs and 1 output go with table_bytes
    // of 24.
    const IoctlvArgs v{context_, in, io};
    if (!v.ok() || !context_.guest.buffer(context_.request.table(), table_bytes)) return done();
    return body(v);
  }

  // The size is compared before the address is checked, and v.word(0) may be read only after this
  // has passed.
  static bool only_word(const IoctlvArgs& v) { return v[0].size == 4 && v.usable(0, 4); }
  static bool word_vector(const IoctlvArgs& v, u32 i) { return v[i].size == 4 && v.usable(i, 4); }
  // Exactly 8 bytes, where long_title_vector also takes a longer input.
  static bool title_vector(const IoctlvArgs& v, u32 i) { return v[i].size == 8 && v.usable(i, 8); }
  // At least 8 bytes, usable for its size; the title is the first 8.
  static bool long_title_vector(const IoctlvArgs& v, u32 i) { return v[i].size >= 8 && v.usable(i, v[i].size); }
  // An empty vector may have an unusable address, and bytes would dereference a failed lookup, so
  // the services get a null pointer with length 0 instead.
  u8* host(const IoctlvArgs& v, u32 i, u32 length) const { return length == 0 ? nullptr : v.bytes(i, length).data(); }

  // The services write straight into guest memory through host. Storing the same bytes again sends
  // the write through GuestMemory as well, like other output here; callers pass only the length
  // that was really filled.
  void restore(const IoctlvArgs& v, u32 i, u64 length) {
    if (length != 0) context_.guest.store(v[i].address, v.bytes(i, length));
  }

  // Hands the machine over in stages: shape, validator present, preparation, validator's consent.
  // Only then does the state change, so a refusal leaves an earlier pending launch as it was.
  Answer launch() {
    if (context_.request.table() % 4 != 0) return done();
    return with(2, 0, 16, [&](auto& v) -> Answer {
      if (!title_vector(v, 0) || v[1].size != kTicketView || !v.usable(1, kTicketView)) return done();
      // The launch cannot be judged without a validator, so the step fails before anything is
      // prepared.
      if (!state_.launch_validator) {
        std::fprintf(stderr, "native IOS unsupported ES launch without a launch validator\n");
        return Answer::Unsupported;
      }
      WiiEsLaunchState launch{};
      s32 result = 0;
      // Two kinds of failure are kept apart: a false return ends the run, while a nonzero result
      // is an ES error for the guest.
      if (!wii_es_prepare_launch(fs_, v.title(0), v.bytes(1, kTicketView).data(), &launch, &result)) {
        std::fprintf(stderr, "native IOS ES launch preparation failed\n");
        return Answer::Unsupported;
      }
      if (result != 0) {
        // The prepared launch is still owned here, so both refusals release it before they return.
        wii_es_release_launch(&launch);
        return set(result);
      }
      if (!state_.launch_validator(state_.launch_validator_context, &launch)) {
        wii_es_release_launch(&launch);
        return set(kIosEsInvalid);
      }
      // The earlier launch is released before it is overwritten, since its resources would be lost
      // otherwise. The copy then makes the state the owner, and the local one must not be
      // released.
      wii_es_release_launch(&state_.launch);
      state_.launch = launch;
      state_.launch_pending = true;
      // Replaces the refusal preset by run.
      state_.result = 0;  // accepted: no refusal to report
      context_.guest.end_slice();
      return Answer::LaunchAccepted;
    });
  }

  Answer read_content() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      // An empty output is allowed and its address is then not checked.
      if (!only_word(v) || (v[1].size != 0 && !v.usable(1, v[1].size))) return done();
      const s32 result = wii_es_content_read(fs_, v.word(0), host(v, 1, v[1].size), v[1].size);
      // A positive result is the number of bytes read: 100 bytes into a 256-byte buffer stores
      // 100. Zero and errors store nothing.
      if (result > 0) restore(v, 1, static_cast<u32>(result));
      return set(result);
    });
  }

  Answer title_count() {
    return with(0, 1, 8, [&](auto& v) -> Answer {
      if (!word_vector(v, 0)) return done();
      u32 count = 0;
      // A null list with capacity 0 asks for the count alone; stored_count and ticket_view_count
      // use their services in the same way.
      const s32 result = wii_es_titles(fs_, nullptr, 0, &count);
      if (result == 0) v.store_word(0, 0, count);
      return set(result);
    });
  }

  Answer titles() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      if (!only_word(v)) return done();
      const u32 n = v.word(0);
      // The count is bounded first so that 8 * n cannot wrap. The output must then fit exactly: 3
      // titles need 24 bytes.
      if (n > kMaxTitleCount || v[1].size != 8 * n || (n > 0 && !v.usable(1, v[1].size))) return done();
      u32 count = 0;
      const s32 result = wii_es_titles(fs_, host(v, 1, v[1].size), n, &count);
      // The service may report more titles than were asked for. With n of 4 and a count of 6, only
      // the 4 that fit, 32 bytes, are stored.
      if (result == 0) restore(v, 1, u64{std::min(count, n)} * 8);
      return set(result);
    });
  }

  Answer stored_count() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      if (!title_vector(v, 0) || !word_vector(v, 1)) return done();
      u32 count = 0;
      const s32 result = wii_es_stored_contents(fs_, v.title(0), nullptr, 0, &count);
      if (result == 0) v.store_word(1, 0, count);
      return set(result);
    });
  }

  Answer stored_contents() {
    return with(2, 1, 24, [&](auto& v) -> Answer {
      if (!title_vector(v, 0) || !word_vector(v, 1)) return done();
      // The capacity is the second input and may be read only because word_vector has just
      // accepted it.
      const u32 n = v.word(1);
      if (n > kMaxContentCount || v[2].size != 4 * n || (n > 0 && !v.usable(2, v[2].size))) return done();
      u32 count = 0;
      const s32 result = wii_es_stored_contents(fs_, v.title(0), host(v, 2, v[2].size), n, &count);
      if (result == 0) restore(v, 2, u64{std::min(count, n)} * 4);
      return set(result);
    });
  }

  // In the host session, a ticket query for the System Menu title that fails or finds no ticket is
  // taken as the sign that the guest wants to return there. The query is still answered normally;
  // ending the slice gives control back early.
  void menu_return_test(u64 title, s32 result, u32 count) {
    if (title == kSystemMenuTitle && is_host_session(&state_) && (result != 0 || count == 0)) {
      request_menu_return();
      context_.guest.end_slice();
    }
  }

  void trace_views(u64 title, u32 count, s32 result) {
    if (ios_trace()) {
      std::fprintf(stderr, "ES ticket views title=%016llx count=%u result=%d\n", static_cast<unsigned long long>(title),
                   count, result);
    }
  }

  Answer ticket_view_count() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      // The output may be longer than a word here, unlike in title_count; only its first 4 bytes
      // are written.
      if (!long_title_vector(v, 0) || v[1].size < 4 || !v.usable(1, v[1].size)) return done();
      const u64 title = v.title(0);
      u32 count = 0;
      const s32 result = wii_es_ticket_views(fs_, title, nullptr, 0, &count);
      // Runs for failed queries too, so it stands before the result is examined.
      menu_return_test(title, result, count);
      trace_views(title, count, result);
      if (result == 0) v.store_word(1, 0, count);
      return set(result);
    });
  }

  Answer ticket_views() {
    return with(2, 1, 24, [&](auto& v) -> Answer {
      if (!long_title_vector(v, 0) || !word_vector(v, 1)) return done();
      const u32 n = v.word(1);
      // A larger buffer than needed is accepted: 2 views need 432 bytes, and 500 would pass. The
      // bound on n comes first so that the product cannot wrap.
      if (n > kMaxTicketViewCount || v[2].size < kTicketView * n || (v[2].size != 0 && !v.usable(2, v[2].size))) {
        return done();
      }
      const u64 title = v.title(0);
      u32 count = 0;
      const s32 result = wii_es_ticket_views(fs_, title, host(v, 2, v[2].size), n, &count);
      menu_return_test(title, result, count);
      trace_views(title, count, result);
      // Only whole views that were returned are stored; the rest of a larger buffer is not written
      // back.
      if (result == 0) restore(v, 2, u64{std::min(count, n)} * kTicketView);
      return set(result);
    });
  }

  Answer tmd_size() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      if (!long_title_vector(v, 0) || v[1].size < 4 || !v.usable(1, v[1].size)) return done();
      u32 size = 0;
      // Asks for the size without a buffer; the guest passes that size to tmd_view as both word
      // and buffer length.
      const s32 result = wii_es_tmd_view(fs_, v.title(0), nullptr, 0, &size);
      if (result == 0) v.store_word(1, 0, size);
      return set(result);
    });
  }

  Answer tmd_view() {
    return with(2, 1, 24, [&](auto& v) -> Answer {
      // The stated size must equal the real size of the output. The word is compared only after
      // word_vector has accepted its vector.
      if (!long_title_vector(v, 0) || !word_vector(v, 1) || v.word(1) != v[2].size ||
          (v[2].size != 0 && !v.usable(2, v[2].size))) {
        return done();
      }
      u32 written = 0;
      const s32 result = wii_es_tmd_view(fs_, v.title(0), host(v, 2, v[2].size), v[2].size, &written);
      // A service error takes precedence over the refusal of an empty buffer below, so the guest
      // learns of a bad title first.
      if (result != 0) return set(result);
      if (v[2].size == 0) return set(kIosEsInvalid);
      restore(v, 2, std::min(written, v[2].size));
      return set(0);
    });
  }

  Answer consumption() {
    return with(1, 2, 24, [&](auto& v) -> Answer {
      // The middle vector may be empty or hold whole 8-byte entries. It is checked but not
      // written, because the answer is a count of 0.
      if (!title_vector(v, 0) || v[1].size % 8 != 0 || (v[1].size != 0 && !v.usable(1, v[1].size)) ||
          !word_vector(v, 2)) {
        return done();
      }
      s32 result = kIosEsInvalid;
      // A false return stands for a ticket with limits, which is not handled and ends the run.
      // Otherwise result tells whether the title's ticket could be used.
      if (!wii_es_unlimited_ticket(fs_, v.title(0), &result)) {
        std::fprintf(stderr, "native IOS unsupported ES consumption query for a limited ticket\n");
        return Answer::Unsupported;
      }
      if (result == 0) v.store_word(2, 0, 0);
      return set(result);
    });
  }

  Answer ticket_view_of() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      if (v[1].size != kTicketView || !v.usable(1, kTicketView)) return done();
      // The ticket is optional: either an empty vector, passed on as null and 0, or exactly one
      // whole ticket.
      if (v[0].size != 0 && (v[0].size != kTicket || !v.usable(0, kTicket))) return done();
      // Built in a local array, so the guest's output changes only on success.
      std::array<u8, kTicketView> view{};
      const s32 result = wii_es_ticket_view(fs_, host(v, 0, v[0].size), v[0].size, view.data());
      if (result == 0) context_.guest.store(v[1].address, view);
      return set(result);
    });
  }

  Answer data_directory() {
    return with(1, 1, 16, [&](auto& v) -> Answer {
      if (!title_vector(v, 0) || v[1].size < kDataPathMinimum || !v.usable(1, kDataPathMinimum)) return done();
      const u64 title = v.title(0);
      std::array<char, kDataPathSize> path{};
      // The title is split into halves: 0x0000000100000002 gives "/title/00000001/00000002/data".
      std::snprintf(path.data(), path.size(), "/title/%08x/%08x/data", static_cast<u32>(title >> 32),
                    static_cast<u32>(title));
      // The whole path always; its terminator when the buffer has room for it.
      const u32 length = std::min(v[1].size, kDataPathSize);
      context_.guest.store(v[1].address, {reinterpret_cast<const u8*>(path.data()), length});
      return set(0);
    });
  }

  Answer boot_title() {
    return with(0, 1, 8, [&](auto& v) -> Answer {
      if (!title_vector(v, 0)) return done();
      u64 title = 0;
      // A run without a title has no answer to give, so the step fails and no title is made up.
      if (!wii_fs_boot_title(fs_, &title)) {
        std::fprintf(stderr, "native IOS unsupported ES boot title query: no title is running\n");
        return Answer::Unsupported;
      }
      // High half first, which leaves the title in guest memory as one big-endian 64-bit value.
      v.store_word(0, 0, static_cast<u32>(title >> 32));
      v.store_word(0, 4, static_cast<u32>(title));
      return set(0);
    });
  }

  Answer seek_content() {
    return with(3, 0, 24, [&](auto& v) -> Answer {
      if (!word_vector(v, 0) || !word_vector(v, 1) || !word_vector(v, 2)) return done();
      // The three words go on in vector order, and the service's result, error or not, is the
      // guest's answer.
      return set(wii_es_content_seek(fs_, v.word(0), v.word(1), v.word(2)));
    });
  }

  Answer open_title_content() {
    return with(3, 0, 24, [&](auto& v) -> Answer {
      // The ticket view must be usable in full, because the service gets a bare pointer without a
      // length.
      if (!title_vector(v, 0) || v[1].size != kTicketView || !v.usable(1, kTicketView) || !word_vector(v, 2)) {
        return done();
      }
      return set(wii_es_title_content_open(fs_, v.title(0), v.bytes(1, kTicketView).data(), v.word(2)));
    });
  }

  const RequestContext& context_;
  WiiIosNativeState& state_;
  WiiFs* fs_;
};

}  // namespace

Answer es_ioctlv(const RequestContext& context) {
  // EsRequest passes the file system to its services without testing it again, so a null one has
  // to stop here.
  if (!context.state.file_system) return unsupported(context);
  return EsRequest{context}.run();
}

}  // namespace sablon::ios
