#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Services::Backend {

class BackendDatabase;

// The schema as an ordered list of migrations. Migration i (counting from 1) brings the database from version
// i - 1 to version i; the version is SQLite's user_version. Later endpoints append migrations, never edit old ones.
namespace BackendSchema {

const std::vector<std::string_view>& Migrations();

// Applies the migrations the database has not seen yet, each in its own transaction with its version bump, so a
// failed migration leaves the database at the previous version. A database newer than this program is refused.
bool Migrate(BackendDatabase& database, std::string& error);

}  // namespace BackendSchema

}  // namespace Korvel::Services::Backend
