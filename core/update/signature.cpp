/*
 * Checks a file on disk against a base64 Ed25519 signature and a public key given as PEM or as
 * base64 of the raw key. Each step that fails leads to false, and only a completed verification
 * gives true.
 */
#include "core/update/signature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/text.h"

namespace {

constexpr int kSignatureBytes = 64;
constexpr int kRawKeyBytes = 32;

// Strict base64 (no blanks inside, padding counted); empty on any fault.
std::vector<unsigned char> DecodeBase64(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != '\r' && *p != '\n' && *p != ' ' && *p != '\t') s += *p;
  // A multiple of four also means at least four characters, so the padding test can look at the
  // last two.
  if (s.empty() || s.size() % 4 != 0) return {};
  std::vector<unsigned char> out(s.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts padding as zero bytes. A 64-byte signature is 88 characters, decodes to
  // 66 and ends in "==", so two are taken off.
  size_t pad = s[s.size() - 1] == '=' ? (s[s.size() - 2] == '=' ? 2 : 1) : 0;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// The caller frees the key. A PEM text can hold another key type, so the caller checks the type as
// well.
EVP_PKEY* LoadPublicKey(const char* key) {
  if (std::strstr(key, "-----BEGIN")) {
    BIO* bio = BIO_new_mem_buf(key, -1);
    if (!bio) return nullptr;
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return pkey;
  }
  std::vector<unsigned char> raw = DecodeBase64(key);
  if (raw.size() != kRawKeyBytes) return nullptr;
  return EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size());
}

bool VerifyBytes(EVP_PKEY* pkey, const std::vector<unsigned char>& sig, const unsigned char* data, size_t size) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return false;
  // No digest is named because Ed25519 does its own hashing. It needs the whole message in one
  // call, which is why the file is mapped rather than read in pieces.
  bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, sig.data(), sig.size(), data, size) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

}  // namespace

bool VerifyFileSignature(const char* publicKey, const char* signatureBase64, const WCHAR* path) {
  if (!publicKey || !*publicKey || !signatureBase64 || !path || !*path) return false;
  std::vector<unsigned char> sig = DecodeBase64(signatureBase64);
  if (sig.size() != kSignatureBytes) return false;
  EVP_PKEY* pkey = LoadPublicKey(publicKey);
  if (!pkey) return false;
  bool ok = false;
  if (EVP_PKEY_id(pkey) == EVP_PKEY_ED25519) {
    int fd = open(qv::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      size_t size = static_cast<size_t>(st.st_size);
      // mmap refuses a length of zero, so an empty file is verified as an empty message.
      if (size == 0) {
        ok = VerifyBytes(pkey, sig, reinterpret_cast<const unsigned char*>(""), 0);
      } else {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
          ok = VerifyBytes(pkey, sig, static_cast<const unsigned char*>(map), size);
          munmap(map, size);
        }
      }
    }
    if (fd >= 0) close(fd);
  }
  EVP_PKEY_free(pkey);
  return ok;
}
