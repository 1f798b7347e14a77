/*
 * Keeps the linked list that maps each executor instance to its host record, and the spin lock
 * around it. Lookup and creation rely on the caller holding the lock, while removal takes it
 * itself and destroys the record after letting go.
 */
#include "ios/host_records.hpp"

#include <new>

#include "ios/network/network.hpp"

namespace sablon::ios {

namespace {

std::atomic<u8> g_request_lock{0};
WiiIosHostState* g_request_queues = nullptr;

}  // namespace

// Only the two raw pointers need explicit destruction; the keyboard queues are unique_ptrs and go
// with the members.
WiiIosHostState::~WiiIosHostState() {
  wii_network_destroy(network);
  wii_peripherals_destroy(peripherals);
}

RequestLock::RequestLock() {
  // Acquire here pairs with the release store in the destructor, so a new holder sees all the
  // changes the previous one made.
  while (g_request_lock.exchange(1, std::memory_order_acquire) != 0) {
  }
}

RequestLock::~RequestLock() { g_request_lock.store(0, std::memory_order_release); }

WiiIosHostState* find_host_record(const WiiIosNativeState* instance) {
  for (WiiIosHostState* record = g_request_queues; record; record = record->next) {
    if (record->instance == instance) return record;
  }
  return nullptr;
}

WiiIosHostState* find_or_create_host_record(WiiIosNativeState* instance) {
  if (WiiIosHostState* record = find_host_record(instance)) return record;
  auto* record = new (std::nothrow) WiiIosHostState{};
  if (!record) return nullptr;
  record->instance = instance;
  record->next = g_request_queues;
  g_request_queues = record;
  return record;
}

WiiPeripherals* ensure_peripherals(WiiIosHostState& record) {
  if (!record.peripherals) record.peripherals = wii_peripherals_create();
  return record.peripherals;
}

void forget_host_record(WiiIosNativeState* instance) {
  WiiIosHostState* doomed = nullptr;
  {
    RequestLock lock;
    // Walks the links and not the records, so unlinking the head needs no special case.
    for (WiiIosHostState** link = &g_request_queues; *link; link = &(*link)->next) {
      if ((*link)->instance == instance) {
        doomed = *link;
        *link = doomed->next;
        break;
      }
    }
  }
  // Destroyed outside the lock: the network device may take a while to close its sockets.
  delete doomed;
}

}  // namespace sablon::ios
