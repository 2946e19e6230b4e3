/*
 * Seals values into text for ProtectedStorage and opens them again. The constructor obtains the
 * key once; if that fails, the key stays empty, Set returns false and Get finds nothing. Set joins
 * IV, ciphertext and tag, writes them as hex behind a prefix and hands the text to storage, and
 * Get walks the same layout backwards. A 5-byte value becomes 12 + 5 + 16 = 33 bytes, so 66 hex
 * digits after the 8-character prefix.
 */
#include "platform/accounts/SealedStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/accounts/Crypto.h"
#include "platform/storage/ProtectedStorage.h"

namespace Korvel::Platform::Accounts {

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr std::string_view kPrefix = "sealed1:";

// The loop variable is unsigned so that a byte of 0x80 or more does not shift to a negative index.
// Byte 0x3f gives "3f".
std::string ToHex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 0x0F]);
    }
    return hex;
}

// Accepts just what ToHex writes: an odd length, an upper-case digit or any other character
// refuses the whole text. "3f" reads as 3 * 16 + 15 = 63.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : hex.substr(i, 2)) {
            value *= 16;
            if (c >= '0' && c <= '9')
                value += c - '0';
            else if (c >= 'a' && c <= 'f')
                value += c - 'a' + 10;
            else
                return std::nullopt;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// Frees the context on every early return of Set and Get. The allocation may yield null, which
// both test before using it.
struct CipherContext {
    CipherContext() : context(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
    EVP_CIPHER_CTX* context;
};

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

SealedStore::SealedStore(std::shared_ptr<Storage::ProtectedStorage> storage, std::filesystem::path keyFile)
    : storage(std::move(storage)), keyFile(std::move(keyFile)) {
    LoadKey();
}

SealedStore::~SealedStore() {
    if (!key.empty())
        OPENSSL_cleanse(key.data(), key.size());
}

// A key file that opens but fails a check is left in place and no new key is made, since replacing
// it would make every value sealed under the old one unreadable.
bool SealedStore::LoadKey() {
    std::error_code ignored;
    std::filesystem::create_directories(keyFile.parent_path(), ignored);
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat info {};
        std::string read(kKeyBytes, '\0');
        // The checks go through the open descriptor, so they concern the same file the key is read
        // from. Any group or other permission bit refuses it: 0640 & 077 is 040, while 0600 & 077
        // is 0.
        const bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 &&
                        ::read(fd, read.data(), kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
        ::close(fd);
        if (ok)
            key = std::move(read);
        return ok;
    }
    std::string fresh(kKeyBytes, '\0');
    if (!SecureRandomBytes(reinterpret_cast<unsigned char*>(fresh.data()), fresh.size()))
        return false;
    // O_EXCL makes creation fail if the file already exists, so a key that could not be opened
    // above, or that another process has just made, is never overwritten.
    fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    // A partly written key file would fail the length check on each later run, so it is removed
    // and the next run can try again.
    if (!written) {
        ::unlink(keyFile.c_str());
        return false;
    }
    key = std::move(fresh);
    return true;
}

bool SealedStore::Set(std::string_view name, std::string_view value) {
    if (key.size() != kKeyBytes)
        return false;
    // Each call draws a new IV, because GCM loses its protection when one key and IV pair seals
    // two different values.
    std::string iv(kIvBytes, '\0');
    if (!SecureRandomBytes(reinterpret_cast<unsigned char*>(iv.data()), iv.size()))
        return false;
    CipherContext cipher;
    std::string sealed(value.size() + kTagBytes, '\0');
    int length = 0, total = 0;
    // The update with a null output buffer feeds the name in as associated data: it is
    // authenticated but not stored in the sealed text. It has to come before the value, and Get
    // must pass the same name.
    if (cipher.context == nullptr ||
        EVP_EncryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(iv)) != 1 ||
        EVP_EncryptUpdate(cipher.context, nullptr, &length, Bytes(name), static_cast<int>(name.size())) != 1 ||
        EVP_EncryptUpdate(cipher.context, reinterpret_cast<unsigned char*>(sealed.data()), &length, Bytes(value),
                          static_cast<int>(value.size())) != 1)
        return false;
    total = length;
    if (EVP_EncryptFinal_ex(cipher.context, reinterpret_cast<unsigned char*>(sealed.data()) + total, &length) != 1)
        return false;
    total += length;
    if (EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_GET_TAG, kTagBytes, sealed.data() + total) != 1)
        return false;
    // Ciphertext is as long as the value in GCM, and the tag sits directly behind it.
    sealed.resize(static_cast<size_t>(total) + kTagBytes);
    return storage->Set(name, std::string(kPrefix) + ToHex(iv + sealed));
}

std::optional<std::string> SealedStore::Get(std::string_view name) const {
    const std::optional<std::string> stored = storage->Get(name);
    // Text without the prefix was not written by Set and reads as absent rather than being
    // returned as it stands.
    if (!stored || key.size() != kKeyBytes || stored->rfind(kPrefix, 0) != 0)
        return std::nullopt;
    const std::optional<std::string> bytes = FromHex(std::string_view(*stored).substr(kPrefix.size()));
    // An empty value still takes 12 + 16 = 28 bytes. Anything shorter would make the subtraction
    // for the body's length wrap around.
    if (!bytes || bytes->size() < kIvBytes + kTagBytes)
        return std::nullopt;
    const std::string_view all(*bytes);
    const std::string_view iv = all.substr(0, kIvBytes);
    const std::string_view body = all.substr(kIvBytes, all.size() - kIvBytes - kTagBytes);
    std::string tag(all.substr(all.size() - kTagBytes));
    CipherContext cipher;
    std::string plain(body.size(), '\0');
    int length = 0;
    if (cipher.context == nullptr ||
        EVP_DecryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(iv)) != 1 ||
        EVP_DecryptUpdate(cipher.context, nullptr, &length, Bytes(name), static_cast<int>(name.size())) != 1 ||
        EVP_DecryptUpdate(cipher.context, reinterpret_cast<unsigned char*>(plain.data()), &length, Bytes(body),
                          static_cast<int>(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
        return std::nullopt;
    int finalLength = 0;
    // This is where the tag is checked. The bytes in `plain` are unverified until it succeeds, so
    // nothing is returned before it.
    if (EVP_DecryptFinal_ex(cipher.context, reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) != 1)
        return std::nullopt;
    plain.resize(static_cast<size_t>(length + finalLength));
    return plain;
}

bool SealedStore::Delete(std::string_view name) {
    return storage->Delete(name);
}

// Lists names without opening the values, so a listed name may still read as absent through Get.
std::vector<std::string> SealedStore::Keys() const {
    return storage->Keys();
}

}  // namespace Korvel::Platform::Accounts
