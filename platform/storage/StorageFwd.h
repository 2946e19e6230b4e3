#pragma once

// Forward declarations of platform/storage, for headers that only pass these types around.

namespace Korvel::Platform::Storage {
class Preferences;
class DataFolders;
class ProtectedStorage;
class Clipboard;
struct AtomicWriteOptions;
struct ReadResult;
}  // namespace Korvel::Platform::Storage
