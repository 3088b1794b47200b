// Picks the storage back end from the --db value.
#include "server/storage/ReplayStore.h"
#include "server/storage/Storage.h"

namespace lustrax::server {

// Dispatches on the prefix of the --db value: "sqlite:" is cut off and the rest taken as a file
// path, while a PostgreSQL URI is passed on whole, scheme included. openReplayStore calls
// openStorage first, which throws for any other value, so whatever is not "sqlite:" after that
// must be PostgreSQL.
std::unique_ptr<Storage> openStorage(const std::string& db) {
    if (db.rfind("sqlite:", 0) == 0) {
        std::string path = db.substr(7);
        if (path.empty()) throw StorageError("--db sqlite: needs a file path");
        return openSqliteStorage(path);
    }
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        return openPostgresStorage(db);
    }
    throw StorageError("unknown database \"" + db + "\" (use sqlite:PATH or postgresql://...)");
}

std::unique_ptr<ReplayStore> openReplayStore(const std::string& db, int topEntries) {
    // The storage's migrations make the replay store's tables too.
    openStorage(db).reset();
    if (db.rfind("sqlite:", 0) == 0) return openSqliteReplayStore(db.substr(7), topEntries);
    return openPostgresReplayStore(db, topEntries);
}

#ifndef LUSTRAX_HAVE_POSTGRES
// Without PostgreSQL these definitions satisfy the linker, and choosing it fails at run time with
// a StorageError.
std::unique_ptr<Storage> openPostgresStorage(const std::string&) {
    throw StorageError("this lustrax-server was built without PostgreSQL support");
}
std::unique_ptr<ReplayStore> openPostgresReplayStore(const std::string&, int) {
    throw StorageError("this lustrax-server was built without PostgreSQL support");
}
#endif

}  // namespace lustrax::server
