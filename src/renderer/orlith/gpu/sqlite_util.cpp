/*
 * Opens SQLite transactions that roll back at scope end unless committed, tracking in active_
 * whether one is open, and feeds result rows to a C++ callable.
 */
#include "renderer/orlith/gpu/sqlite_util.hpp"

namespace orlith::sqlite {

Transaction::Transaction(sqlite3* db, const Module& log, TransactionKind kind) : db_(db), log_(log) {
  const char* begin = kind == TransactionKind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN";
  if (sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
    log_.error("Failed to start transaction: {}", sqlite3_errmsg(db_));
    return;
  }
  active_ = true;
}

Transaction::~Transaction() { rollback(); }

void Transaction::rollback() {
  if (active_ && sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
    log_.error("Failed to roll back transaction (uh oh?): {}", sqlite3_errmsg(db_));
  }
  active_ = false;
}

bool Transaction::commit() {
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    log_.error("Failed to commit transaction: {}", sqlite3_errmsg(db_));
    // active_ stays true here, so the destructor still rolls back after a failed COMMIT.
    return false;
  }
  active_ = false;
  return true;
}

int exec(sqlite3* db, const char* sql, const RowHandler& handler, char** error) {
  // sqlite3_exec takes a plain function pointer, so this captureless lambda gets the handler
  // through the context argument. A nonzero result from the handler stops the statement.
  const auto row = [](void* context, int columns, char** texts, char** names) {
    return (*static_cast<const RowHandler*>(context))(columns, texts, names);
  };
  return sqlite3_exec(db, sql, handler ? +row : nullptr, const_cast<RowHandler*>(&handler), error);
}

}  // namespace orlith::sqlite
