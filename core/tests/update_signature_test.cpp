// The check against what a maker does with the openssl tool:
//   openssl genpkey -algorithm ed25519 -out maker.pem
//   openssl pkey -in maker.pem -pubout -out maker.pub
//   openssl pkeyutl -sign -rawin -inkey maker.pem -in setup.exe | base64 -w0
#include "core/update/signature.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/text.h"

namespace {

// Holds VerifyFileSignature against keys and signatures made by the openssl command line. SetUp
// gives each test a fresh temporary folder with a small setup.exe and two Ed25519 key pairs, and
// leaves the maker's public key in pub and its signature of the file in sig. The tests then change
// the key, the signature or the file and pass all three through Verify. TearDown deletes the
// folder.
class Signature : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvsig.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The length is given because a plain C string would end at the zero: 15 bytes, the zero and
    // 11 more make 27.
    Write("setup.exe", std::string("installer bytes\0with a zero", 27));
    ASSERT_EQ(Run("openssl genpkey -algorithm ed25519 -out " + dir + "/maker.pem"), 0);
    ASSERT_EQ(Run("openssl pkey -in " + dir + "/maker.pem -pubout -out " + dir + "/maker.pub"), 0);
    ASSERT_EQ(Run("openssl genpkey -algorithm ed25519 -out " + dir + "/other.pem"), 0);
    ASSERT_EQ(Run("openssl pkey -in " + dir + "/other.pem -pubout -out " + dir + "/other.pub"), 0);
    pub = Read("maker.pub");
    sig = Sign("maker.pem", "setup.exe");
  }
  void TearDown() override { Run("rm -rf " + dir); }
  // Returns 0 on success. In a pipeline the shell reports the last command's status, so an openssl
  // failure inside Sign shows as an empty result instead.
  static int Run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream f(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Each call overwrites sig.txt, but the text is returned by value, so sig keeps the first
  // signature.
  std::string Sign(const std::string& key, const std::string& file) {
    Run("openssl pkeyutl -sign -rawin -inkey " + dir + "/" + key + " -in " + dir + "/" + file +
        " | base64 -w0 > " + dir + "/sig.txt");
    return Read("sig.txt");
  }
  bool Verify(const std::string& key, const std::string& signature, const std::string& file = "setup.exe") {
    return VerifyFileSignature(key.c_str(), signature.c_str(), qv::FromUtf8(dir + "/" + file).c_str());
  }
  std::string dir, pub, sig;
};

TEST_F(Signature, AcceptsTheMakersSignatureOnly) {
  // An Ed25519 signature has 64 bytes, which base64 turns into 22 groups of 4 characters.
  ASSERT_EQ(sig.size(), 88u);
  EXPECT_TRUE(Verify(pub, sig));
  // The raw 32 key bytes in base64 are the same key.
  Run("openssl pkey -pubin -in " + dir + "/maker.pub -outform DER | tail -c 32 | base64 -w0 > " + dir + "/raw.txt");
  EXPECT_TRUE(Verify(Read("raw.txt"), sig));

  EXPECT_FALSE(Verify(Read("other.pub"), sig));             // another key
  EXPECT_FALSE(Verify(pub, Sign("other.pem", "setup.exe")));  // signed by another
  Write("setup.exe", "installer bytes changed");             // a changed file
  EXPECT_FALSE(Verify(pub, sig));
  // The changed file passes once it is signed again, so the refusal above came from the old
  // signature and not from the new content.
  EXPECT_TRUE(Verify(pub, Sign("maker.pem", "setup.exe")));
}

TEST_F(Signature, RefusesMissingAndMalformedParts) {
  std::string flipped = sig;
  // The replacement is another base64 letter, so the text still decodes and only the signature
  // bytes differ.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  ASSERT_EQ(Run("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " + dir + "/rsa.pem"), 0);
  Run("openssl pkey -in " + dir + "/rsa.pem -pubout -out " + dir + "/rsa.pub");
  // Cutting sig to 84 characters drops the last group and leaves 63 bytes. The empty file name
  // makes the path end in a slash, which names the folder itself.
  struct Case { const char* name; std::string key, signature, file; } cases[] = {
      {"no key", "", sig, "setup.exe"},
      {"no signature", pub, "", "setup.exe"},
      {"changed signature", pub, flipped, "setup.exe"},
      {"short signature", pub, sig.substr(0, 84), "setup.exe"},
      {"not base64", pub, std::string(88, '*'), "setup.exe"},
      {"broken key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", sig, "setup.exe"},
      {"RSA key", Read("rsa.pub"), sig, "setup.exe"},
      {"missing file", pub, sig, "gone.exe"},
      {"a folder", pub, sig, ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(Verify(c.key, c.signature, c.file)) << c.name;
  // Called directly because Verify takes std::string, which cannot carry a null key.
  EXPECT_FALSE(VerifyFileSignature(nullptr, sig.c_str(), u"/tmp"));
}

}  // namespace
