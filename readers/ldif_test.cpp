#include <gtest/gtest.h>

#include "platform/scripted/scripted_platform.h"
#include "readers/reader_test_support.h"
#include "readers/readers.h"
#include "text/errors.h"
#include "text/messages.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using testing::Escaped;
using testing::TempFolder;
using testing::WriteFile;

const Text kEof = "\x1A";

TEST(ImportLdifTest, EachDnLineGivesNameAndAddress) {
  testing::ExpectEntries(ImportLdif,
                         {
                             {"dn: cn=Name A,mail=a@x\r\n"
                              "cn: Name A\r\n"
                              "mail: a@x\r\n"
                              "\r\n"
                              "dn: cn=Name B,mail=b@y\r\n"
                              "mail: b@y\r\n",
                              {"Name A: a@x", "Name B: b@y"}},
                             {"dn: cn=Name A,mail=a@x,o=Org\r\n", {"Name A: a@x,o=Org"}},
                             {"dn: cn=Name A,o=Org,mail=a@x\r\n", {"Name A,o=Org: a@x"}},
                             {"dn: o=Org,cn=Name A,mail=a@x\r\n", {"Name A: a@x"}},
                             {"dn: cn=A,cn=B,mail=a@x\r\n", {"A,cn=B: a@x"}},
                             {"dn: cn=,mail=a@x\r\n", {": a@x"}},
                             {"dn: cn=Name A,mail=a@x,mail=b@y\r\n", {"Name A: a@x,mail=b@y"}},
                             {"dn: cn=\x8E\x52\x93\x63,mail=a@x\r\n",
                              {"\x8E\x52\x93\x63: a@x"}},  // 山田, as it stands
                         });
}

TEST(ImportLdifTest, DnLinesWithoutTheMarkersAreStillTaken) {
  testing::ExpectEntries(ImportLdif, {
                                         {"dn: cn=Friends\r\n", {": Friends"}},
                                         {"dn: cn=Name A, mail=a@x\r\n", {": Name A, mail=a@x"}},
                                         {"dn: mail=a@x,cn=Name A\r\n",
                                          {": Name A"}},  // ",mail=" counts only after "cn="
                                         {"dn: uid=x,mail=a@x\r\n", {": uid=x: a@x"}},
                                         {"dn: mail=a@x\r\n", {": : mail=a@x"}},
                                         {"dn: CN=Name A,MAIL=a@x\r\n", {": : CN=Name A,MAIL=a@x"}},
                                         {"dn: \r\n", {": : "}},
                                     });
}

TEST(ImportLdifTest, OtherLinesArePassedOver) {
  testing::ExpectEntries(ImportLdif, {
                                         {"", {}},
                                         {"DN: cn=Name A,mail=a@x\r\n", {}},
                                         {"dn:: Y249TmFtZSBB\r\n", {}},
                                         {"dn:cn=Name A,mail=a@x\r\n", {}},
                                         {" dn: cn=Name A,mail=a@x\r\n", {}},
                                         {"cn: Name A\r\nmail: a@x\r\n", {}},
                                         // A folded dn line: the continuation is a line of its own.
                                         {"dn: cn=Name A,ma\r\n il=a@x\r\n", {": Name A,ma"}},
                                     });
}

TEST(ImportLdifTest, TheLineReaderDecidesWhereTheInputEnds) {
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: cn=A,mail=a@x\r\ndn: cn=B,mail=b@y", {"A: a@x", "B: b@y"}},
          {"dn: cn=A,mail=a@x\rdn: cn=B,mail=b@y\r", {"A: a@x", "B: b@y"}},
          {"dn: cn=A,mail=a@x\r\n" + kEof + "dn: cn=B,mail=b@y\r\n", {"A: a@x"}},
          // Without any CR in the file, LF ends the lines.
          {"dn: cn=A,mail=a@x\ncn: A\ndn: cn=B,mail=b@y\n", {"A: a@x", "B: b@y"}},
          {"version: 1\ndn: cn=A,mail=a@x\n", {"A: a@x"}},
          // With one CR, LF alone ends no line, and one inside an entry becomes a space.
          {"dn: cn=A,mail=a@x\ncn: A\ndn: cn=B,mail=b@y\r\n", {"A: a@x cn: A dn: cn=B,mail=b@y"}},
          {"version: 1\ndn: cn=A,mail=a@x\r\n", {}},
      });
}

TEST(ImportLdifTest, AFailedReadKeepsTheLinesSoFarAndClosesTheFile) {
  TempFolder folder;
  const Text source = folder / "in.ldif";
  WriteFile(source, "dn: cn=A,mail=a@x\r\n");
  platform::ScriptedPlatform system;
  system.FailCall(platform::FileCall::kRead, platform::errors::kAccessDenied, 2);
  TStringList list;
  try {
    ImportLdif(ReaderRun{system, system, source, list});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.message().Flat(), messages::kFileAccessDenied);
  }
  EXPECT_EQ(testing::LinesOf(list), std::vector<Text>{"A: a@x"});
  EXPECT_EQ(system.openFiles, 0);
}

}  // namespace
}  // namespace selvane
