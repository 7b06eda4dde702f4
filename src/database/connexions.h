#pragma once

// The connections the store keeps open between its scopes: on a SQLite file, one per
// thread with its prepared statements; on a server, one per thread and address.
namespace db {

// Closes the connections kept to the store: every thread's to a SQLite file (one in use
// closes when its scope ends), this thread's to a server. Before a file takes the
// store's place, so that nothing of the former one (its write-ahead journal) survives
// beside the new one; each thread opens its own again at its next scope.
void fermer_connexions();

}  // namespace db
