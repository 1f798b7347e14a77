// Two small SQLite helpers shared by the device shader cache and the pipeline cache: a scoped transaction
// that rolls back unless committed, and exec with a callable row handler.
#pragma once

#include <sqlite3.h>

#include <functional>

#include "renderer/orlith/logger.hpp"

namespace orlith::sqlite {

enum class TransactionKind { Deferred, Immediate };

class Transaction {
 public:
  Transaction(sqlite3* db, const Module& log, TransactionKind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool active() const { return active_; }
  bool commit();
  // Ends the transaction now, so that the database may be closed before the scope ends.
  void rollback();

 private:
  sqlite3* db_;
  const Module& log_;
  bool active_ = false;
};

using RowHandler = std::function<int(int columns, char** texts, char** names)>;

int exec(sqlite3* db, const char* sql, const RowHandler& handler, char** error);

}  // namespace orlith::sqlite
