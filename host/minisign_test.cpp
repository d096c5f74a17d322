/*
 * Exercises key parsing, signature parsing and verify() with key pairs made in memory and with
 * files from the installed minisign program. The in-memory tests sign kMessage, take the signature
 * file apart with lines(), change one part and put it back with joinLines(), so that a refusal can
 * be traced to that one change. The last test needs minisign on PATH, because it runs it through
 * run() and reads the files it leaves behind. Valid input must give an empty reason from verify(),
 * and in most refusals the exact reason text is compared too.
 */
#include "host/minisign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "host/minisign_test_support.hpp"

extern char** environ;

namespace veldo::host::minisign {
namespace {

using store::decodeBase64;

using host::testing::encodeBase64;
using host::testing::TestSigner;

// A binary message with a NUL at index 4 and a 0xff byte, to show that nothing treats the message
// as text. The explicit length is needed because the NUL would otherwise end the string there. The
// literal is split after \x7f because the E of "ELF" is a hex digit and would be read as part of
// the escape.
const std::string kMessage = std::string(
    "\x7f"
    "ELF\0\1binary\xff package",
    20);

// Splits at "\n" only. A final line end adds no empty last line, so a signature file gives four
// entries, and a "\r" would stay at the end of its line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Puts `end` after every line, the last one included, so joinLines(lines(t)) gives back a text
// that ends in "\n". Passing "\r\n" turns such a text into its CRLF form.
std::string joinLines(const std::vector<std::string>& ls, const char* end = "\n") {
  std::string out;
  for (const auto& l : ls) out += l + end;
  return out;
}

// The signature file with its n-th line's decoded bytes changed by `edit`.
std::string editDecodedLine(const std::string& sigText, size_t n, const std::function<void(std::string&)>& edit) {
  // n counts from 0: in a signature file 1 is the signature line and 3 the global signature. The
  // line must be valid base64, since the decoded result is used unchecked. Encoding the edited
  // bytes again keeps the line well formed, so the refusal comes from the cryptographic check and
  // not from the parser.
  auto ls = lines(sigText);
  std::string bytes = *decodeBase64(ls[n]);
  edit(bytes);
  ls[n] = encodeBase64(bytes);
  return joinLines(ls);
}

TEST(Minisign, AcceptsGoodSignaturesWithTheKeyInEveryForm) {
  TestSigner signer;
  const std::string keyFile = signer.publicKeyFile();
  struct KeyForm {
    const char* name;
    std::string text;
  };
  const KeyForm forms[] = {
      {"base64 of the key file", signer.publicKeyBase64()},
      {"base64 with blanks around", "  " + signer.publicKeyBase64() + "\n"},
      {"bare key line", signer.keyLine()},
      {"key file text", keyFile},
      {"key file text with CRLF", joinLines(lines(keyFile), "\r\n")},
  };
  for (const auto& form : forms) {
    std::string error;
    auto key = parsePublicKey(form.text, &error);
    ASSERT_TRUE(key) << form.name << ": " << error;
    EXPECT_EQ(std::string(key->keyId.begin(), key->keyId.end()), signer.keyId()) << form.name;
    // Both algorithms are tried with each form of the key, and each signature once more with CRLF
    // line ends, so the line ends must not get into the signed trusted comment.
    for (bool prehashed : {true, false}) {
      std::string sig = signer.sign(kMessage, prehashed);
      EXPECT_EQ(verify(form.text, sig, kMessage), "") << form.name << " prehashed=" << prehashed;
      EXPECT_EQ(verify(form.text, joinLines(lines(sig), "\r\n"), kMessage), "") << form.name << " CRLF";
    }
  }
  // An empty message can be signed too, and the trusted comment is read as it is.
  EXPECT_EQ(verify(signer.publicKeyBase64(), signer.sign(""), ""), "");
  // The tab and the blank inside the comment must survive, because the global signature covers its
  // exact bytes.
  auto parsed = parseSignature(signer.sign(kMessage, true, "timestamp:1\tfile:a b"));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->prehashed);
  EXPECT_EQ(parsed->trustedComment, "timestamp:1\tfile:a b");
}

TEST(Minisign, RefusesSignaturesThatDoNotHoldForThisKeyAndMessage) {
  TestSigner signer;
  TestSigner other;
  // Same key id but a different key pair. It gets past the comparison of key ids, so only the
  // Ed25519 check can refuse its signatures.
  TestSigner sameIdOtherKey(signer.keyId());
  const std::string key = signer.publicKeyBase64();
  const std::string good = signer.sign(kMessage);
  std::string flipped = kMessage;
  // Byte 5 is the \1 after the NUL, which becomes \0. A check that stopped at the NUL would miss
  // this change.
  flipped[5] ^= 0x01;

  struct Case {
    const char* name;
    std::string sig;
    std::string message;
    std::string reason;
  };
  auto ls = lines(good);
  // The decoded signature line has 74 bytes: 0-1 the algorithm, 2-9 the key id, 10-73 the
  // signature. So b[40] hits byte 30 of the signature and b[1] turns "ED" into "Ed" or back. The
  // flipped signature bit spoils the global signature as well, yet the expected reason is the one
  // for the message, which fixes the order in which failures are reported.
  const Case cases[] = {
      {"a flipped byte of the message", good, flipped, "signature does not match"},
      {"a longer message", good, kMessage + "x", "signature does not match"},
      {"the legacy form over a flipped byte", signer.sign(kMessage, false), flipped, "signature does not match"},
      {"another key", other.sign(kMessage), kMessage,
       "signed with key " + keyIdText(parsePublicKey(other.keyLine())->keyId) + ", expected key " +
           keyIdText(parsePublicKey(key)->keyId)},
      {"another key claiming the same id", sameIdOtherKey.sign(kMessage), kMessage, "signature does not match"},
      {"a flipped signature bit", editDecodedLine(good, 1, [](std::string& b) { b[40] ^= 0x04; }), kMessage,
       "signature does not match"},
      {"the prehashed signature relabelled as plain", editDecodedLine(good, 1, [](std::string& b) { b[1] = 'd'; }),
       kMessage, "signature does not match"},
      {"a plain signature relabelled as prehashed",
       editDecodedLine(signer.sign(kMessage, false), 1, [](std::string& b) { b[1] = 'D'; }), kMessage,
       "signature does not match"},
      {"a changed trusted comment",
       joinLines({ls[0], ls[1], "trusted comment: timestamp:1700000000\tfile:evil", ls[3]}), kMessage,
       "trusted comment signature does not match"},
      {"a trusted comment with a trailing blank", joinLines({ls[0], ls[1], ls[2] + " ", ls[3]}), kMessage,
       "trusted comment signature does not match"},
      {"a flipped global signature bit", editDecodedLine(good, 3, [](std::string& b) { b[0] ^= 0x80; }), kMessage,
       "trusted comment signature does not match"},
  };
  for (const auto& c : cases) EXPECT_EQ(verify(key, c.sig, c.message), c.reason) << c.name;
  // The untrusted comment is not covered by any signature.
  EXPECT_EQ(verify(key, joinLines({"untrusted comment: anything", ls[1], ls[2], ls[3]}), kMessage), "");
}

TEST(Minisign, RefusesMalformedKeysAndSignatureFiles) {
  TestSigner signer;
  const std::string line = signer.keyLine();
  const std::string file = signer.publicKeyFile();
  // The decoded key line has 42 bytes (2 + 8 + 32), which is 56 base64 characters without padding.
  // Cutting off 4 characters therefore leaves valid base64 of only 39 bytes, which tests the
  // length check and not the decoder.
  auto keyBytes = *decodeBase64(line);
  const std::pair<const char*, std::string> badKeys[] = {
      {"empty", ""},
      {"blanks", " \n\t"},
      {"not base64", "RWQ!not-a-key"},
      {"key line cut short", line.substr(0, line.size() - 4)},
      {"key line with a byte more", encodeBase64(keyBytes + "x")},
      {"another algorithm", encodeBase64("EX" + keyBytes.substr(2))},
      {"file without its comment", encodeBase64(line + "\n")},
      {"file with a third line", encodeBase64(file + "extra\n")},
      {"file whose key line is broken", encodeBase64("untrusted comment: k\n" + line.substr(1) + "\n")},
      {"base64 of something else", encodeBase64(std::string(114, 'k'))},
  };
  for (const auto& [name, text] : badKeys) {
    std::string error;
    EXPECT_FALSE(parsePublicKey(text, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    // verify() must pass the parse failure on as a reason, because an empty string would mean a
    // valid signature.
    EXPECT_NE(verify(text, signer.sign(kMessage), kMessage), "") << name;
  }

  const std::string good = signer.sign(kMessage);
  auto ls = lines(good);
  auto sigBytes = *decodeBase64(ls[1]);
  // Each entry spoils one thing in a good file. Dropping the first byte of the signature line
  // leaves 73 of 74 bytes, and dropping one of the global signature leaves 63 of 64.
  const std::pair<const char*, std::string> badSignatures[] = {
      {"empty", ""},
      {"three lines", joinLines({ls[0], ls[1], ls[2]})},
      {"a fifth line", good + "more\n"},
      {"no untrusted comment", joinLines({"comment: x", ls[1], ls[2], ls[3]})},
      {"signature line not base64", joinLines({ls[0], ls[1] + "*", ls[2], ls[3]})},
      {"signature line of 73 bytes", joinLines({ls[0], encodeBase64(sigBytes.substr(1)), ls[2], ls[3]})},
      {"unknown algorithm", joinLines({ls[0], encodeBase64("Eb" + sigBytes.substr(2)), ls[2], ls[3]})},
      {"trusted comment without its blank", joinLines({ls[0], ls[1], "trusted comment:x", ls[3]})},
      {"global signature of 63 bytes", joinLines({ls[0], ls[1], ls[2], encodeBase64(decodeBase64(ls[3])->substr(1))})},
      {"lines swapped", joinLines({ls[0], ls[2], ls[1], ls[3]})},
  };
  for (const auto& [name, text] : badSignatures) {
    std::string error;
    EXPECT_FALSE(parseSignature(text, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_NE(verify(signer.publicKeyBase64(), text, kMessage), "") << name;
  }
}

// Runs a program with its arguments, no shell, its output discarded; its exit status.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp finds the end of the arguments by this null pointer. The pointers before it refer
  // to the strings in args, which outlive the call.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With standard input at /dev/null, a program that reads it sees the end of input at once and
  // does not hold up the test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // Gives -1 for a program ended by a signal, as for one that could not be started, so 0 means a
  // normal, successful exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Minisign, VerifiesWhatTheMinisignProgramSigns) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/veldo-minisign-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(pattern);
  auto at = [&](const char* name) { return (dir / name).string(); };
  {
    std::ofstream out(at("veldo"), std::ios::binary);
    out << kMessage;
  }
  ASSERT_EQ(run({"minisign", "-G", "-W", "-p", at("pub"), "-s", at("sec")}), 0)
      << "the minisign program is needed (scripts/setup.sh --tests installs it)";
  ASSERT_EQ(run({"minisign", "-S", "-s", at("sec"), "-m", at("veldo")}), 0);
  // -l asks for the legacy form that signs the message itself. -x gives it a file of its own, so
  // it does not overwrite the veldo.minisig of the previous step.
  ASSERT_EQ(run({"minisign", "-S", "-l", "-s", at("sec"), "-m", at("veldo"), "-x", at("legacy.minisig")}), 0);
  const std::string pub = readFile(at("pub"));
  const std::string prehashed = readFile(at("veldo.minisig"));
  const std::string legacy = readFile(at("legacy.minisig"));
  std::filesystem::remove_all(dir);  // the secret key goes at once

  auto keyLines = lines(pub);
  ASSERT_EQ(keyLines.size(), 2u) << pub;
  auto key = parsePublicKey(encodeBase64(pub));
  ASSERT_TRUE(key);
  // minisign names the key in its comment the way keyIdText() does.
  EXPECT_EQ(keyLines[0], "untrusted comment: minisign public key " + keyIdText(key->keyId));
  ASSERT_TRUE(parseSignature(prehashed));
  EXPECT_TRUE(parseSignature(prehashed)->prehashed);
  EXPECT_FALSE(parseSignature(legacy)->prehashed);

  std::string flipped = kMessage;
  flipped.back() ^= 0x20;
  for (const std::string& keyText : {encodeBase64(pub), keyLines[1]}) {
    for (const std::string* sig : {&prehashed, &legacy}) {
      EXPECT_EQ(verify(keyText, *sig, kMessage), "");
      EXPECT_EQ(verify(keyText, *sig, flipped), "signature does not match");
    }
  }
  TestSigner other;
  EXPECT_NE(verify(other.publicKeyBase64(), prehashed, kMessage), "");
}

}  // namespace
}  // namespace veldo::host::minisign
