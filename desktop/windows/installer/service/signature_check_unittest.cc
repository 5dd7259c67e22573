#include "desktop/windows/installer/service/signature_check.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_util.h"

namespace installer {
namespace {

// A PE header that tells no more than the signature check reads: the DOS
// header's pointer, the PE signature, the optional header's magic and count
// of data directories, and the directory sizes.
constexpr size_t kPeOffset = 64;
constexpr size_t kOptionalHeader = kPeOffset + 24;
constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kSecurityDirectory = 4;

struct ImageSpec {
  uint16_t magic;
  uint32_t security_size;
  uint32_t resource_size;
  uint32_t directory_count = 16;
};

std::string MakeImage(const ImageSpec& spec) {
  const size_t directories = spec.magic == kPe32Plus ? 112 : 96;
  const size_t count_field = directories - 4;
  std::string image(kOptionalHeader + directories + 16 * 8, '\0');
  auto put = [&image](size_t offset, auto value) {
    std::memcpy(image.data() + offset, &value, sizeof(value));
  };
  put(0, uint16_t{0x5A4D});
  put(60, uint32_t{kPeOffset});
  put(kPeOffset, uint32_t{0x4550});
  put(kOptionalHeader, spec.magic);
  put(kOptionalHeader + count_field, spec.directory_count);
  put(kOptionalHeader + directories + kSecurityDirectory * 8 + 4, spec.security_size);
  put(kOptionalHeader + directories + kResourceDirectory * 8 + 4, spec.resource_size);
  return image;
}

base::FilePath TestFile(const wchar_t* name) {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return base::FilePath(exe).DirName().Append(L"test_data\\signature").Append(name);
}

TEST(HasEmbeddedSignatureTest, ReadsTheCertificateTableOfEachImageFormat) {
  // A PE32+ image's certificate-table size lies where a PE32 image has its
  // resource-table size, so each case sets one and not the other.
  const std::string pe32_signed = MakeImage({kPe32, 0x1000, 0});
  const std::string pe32_unsigned = MakeImage({kPe32, 0, 0x1000});
  const std::string plus_signed = MakeImage({kPe32Plus, 0x1000, 0});
  const std::string plus_unsigned = MakeImage({kPe32Plus, 0, 0x1000});
  const std::string few_directories = MakeImage({kPe32, 0x1000, 0, kSecurityDirectory});
  std::string truncated = pe32_signed.substr(0, kOptionalHeader + 96 + 4 * 8 + 7);
  std::string far_header = pe32_signed;
  far_header[61] = '\x7F';  // The PE header lies far beyond the end.
  std::string no_pe = pe32_signed;
  no_pe[kPeOffset] = 'X';
  std::string unknown_magic = MakeImage({0x107, 0x1000, 0});
  const struct {
    const char* name;
    std::string bytes;
    bool readable;
    bool has_signature;
  } kCases[] = {
      {"pe32 signed", pe32_signed, true, true},
      {"pe32 unsigned", pe32_unsigned, true, false},
      {"pe32+ signed", plus_signed, true, true},
      {"pe32+ unsigned", plus_unsigned, true, false},
      {"no certificate-table entry", few_directories, true, false},
      {"truncated in the size field", truncated, false, false},
      {"header beyond the end", far_header, false, false},
      {"no PE signature", no_pe, false, false},
      {"unknown optional header", unknown_magic, false, false},
      {"text", "MZ is not enough for an image\n", false, false},
      {"empty", "", false, false},
  };
  base::ScopedTempDir folder;
  ASSERT_TRUE(folder.CreateUniqueTempDir());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const base::FilePath path = folder.GetPath().Append(L"image.exe");
    ASSERT_TRUE(base::WriteFile(path, c.bytes));
    bool has_signature = false;
    EXPECT_EQ(HasEmbeddedSignature(path, &has_signature), c.readable);
    if (c.readable) {
      EXPECT_EQ(has_signature, c.has_signature);
    }
  }
  bool has_signature = true;
  EXPECT_FALSE(HasEmbeddedSignature(folder.GetPath().Append(L"missing.exe"), &has_signature));
}

TEST(HasEmbeddedSignatureTest, TellsSignedFromUnsignedBuilds) {
  bool has_signature = true;
  ASSERT_TRUE(HasEmbeddedSignature(TestFile(L"unsigned.exe"), &has_signature));
  EXPECT_FALSE(has_signature);
  ASSERT_TRUE(HasEmbeddedSignature(TestFile(L"genuine.exe"), &has_signature));
  EXPECT_TRUE(has_signature);
}

// The test files are signed under a root made at build time, trusted only
// while these tests run.
class VerifyFileSignatureTest : public testing::Test {
 protected:
  // The store is written when it is closed, and only then do chains that
  // are built afterwards see the root.
  static void SetUpTestSuite() {
    ASSERT_TRUE(base::ReadFileToString(TestFile(L"root.der"), &root_));
    ASSERT_TRUE(::CertAddEncodedCertificateToSystemStoreW(
        L"Root", reinterpret_cast<const BYTE*>(root_.data()), static_cast<DWORD>(root_.size())));
  }
  static void TearDownTestSuite() {
    // The registry store itself: the system store shows the root through
    // a collection that forgets deletions.
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0,
                                       CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store) return;
    PCCERT_CONTEXT root = ::CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(root_.data()),
        static_cast<DWORD>(root_.size()));
    PCCERT_CONTEXT added = root ? ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                               CERT_FIND_EXISTING, root, nullptr)
                                : nullptr;
    if (added) ::CertDeleteCertificateFromStore(added);
    if (root) ::CertFreeCertificateContext(root);
    ::CertCloseStore(store, 0);
  }

  static std::string root_;
};
std::string VerifyFileSignatureTest::root_;

TEST_F(VerifyFileSignatureTest, AcceptsOnlyAGenuineSignatureByTheExpectedSigner) {
  const struct {
    const wchar_t* file;
    bool accepted;
    const char* log_start;  // What the log begins with.
    std::vector<const char*> log_holds;
  } kCases[] = {
      {L"genuine.exe",
       true,
       "Level 0: Trust chain:",
       {"Level 0: Trust chain:Level 0: Chain trust status: 0\n",
        "Level 0: Chain 0 element: Tarna Software AS ",
        "Level 0: Chain 1 element: Signature Test Root "}},
      {L"dual.exe",
       true,
       "Level 0: Trust chain:",
       {"Level 0: Tried signer Other Publisher Ltd\n",
        "Level 1: Trust chain:", "Level 1: Chain 0 element: Tarna Software AS "}},
      {L"foreign.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: Tried signer Other Publisher Ltd\n",
        "Level 0: Cannot find any viable signers\n"}},
      // The nested signer has the expected name on a certificate that no
      // trusted root vouches for.
      {L"forged_nest.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: Tried signer Other Publisher Ltd\n", "Level 1: Trust chain:"}},
      {L"altered.exe",
       false,
       "Cannot WinVerifyTrust: ",
       {"Level 0: Trust chain:", "Level 0: Chain 0 element: Tarna Software AS "}},
      {L"unsigned.exe", false, "Cannot WinVerifyTrust: ", {"\nCannot CryptQueryObject:"}},
      // The maker's SHA-1 signature counts for nothing; its SHA-256 one
      // nested in it does.
      {L"dual_sha1_sha256.exe",
       true,
       "Level 0: Trust chain:",
       {"Level 0: The expected signer does not count: its digests are weaker than SHA-256\n"}},
      // What the system's verifier accepts and the maker never signed.
      {L"transplanted.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: The expected signer does not count: the signed content is not what its "
        "signer signed\n"}},
      {L"md5.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: The expected signer does not count: its digests are weaker than SHA-256\n"}},
      {L"sha1.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: The expected signer does not count: its digests are weaker than SHA-256\n"}},
      {L"name_as_organisation.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: Cert signer name has 0 size\n"}},
      {L"ca_leaf.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: The expected signer does not count: its certificate is a certificate "
        "authority's\n"}},
      {L"no_code_signing.exe",
       false,
       "Level 0: Trust chain:",
       {"Level 0: The expected signer does not count: its certificate does not name code "
        "signing among its uses\n"}},
  };
  for (const auto& c : kCases) {
    const base::FilePath path = TestFile(c.file);
    SCOPED_TRACE(path.AsUTF8Unsafe());
    std::string log;
    EXPECT_EQ(VerifyFileSignature(path, &log), c.accepted) << log;
    EXPECT_TRUE(base::StartsWith(log, c.log_start)) << log;
    for (const char* text : c.log_holds) EXPECT_NE(log.find(text), std::string::npos) << text;
    EXPECT_EQ(VerifyFileSignature(path, nullptr), c.accepted);
  }
}

}  // namespace
}  // namespace installer
