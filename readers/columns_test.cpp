#include "readers/columns.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "text/errors.h"
#include "text/held_text.h"
#include "text/messages.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using testing::Escaped;
using testing::ScopedLeadBytes;

// clang-format off
// 電子メール
const Text kDenshiMail = "\x93\x64\x8E\x71\x83\x81\x81\x5B\x83\x8B";
// アドレス
const Text kAddressKana = "\x83\x41\x83\x68\x83\x8C\x83\x58";
// The full-width space.
const Text kWideSpace = "\x81\x40";
// clang-format on

TEST(RoleOfColumnTest, NamesOfEachRole) {
  struct Case {
    Text name;
    ColumnRole role;
  };
  const Case cases[] = {
      // Address columns: every name that holds "mail" or メール.
      {"E-mail Address", ColumnRole::kAddress},
      {"Primary Email", ColumnRole::kAddress},
      {"Secondary Email", ColumnRole::kAddress},
      {"E-mail 2 Address", ColumnRole::kAddress},
      {"E-mail 1 - Value", ColumnRole::kAddress},
      {kDenshiMail + " " + kAddressKana, ColumnRole::kAddress},    // 電子メール アドレス
      {kDenshiMail + " 2 " + kAddressKana, ColumnRole::kAddress},  // 電子メール 2 アドレス
      {"\x83\x81\x81\x5B\x83\x8B" + kAddressKana, ColumnRole::kAddress},  // メールアドレス
      {kDenshiMail, ColumnRole::kAddress},                                // 電子メール
      {"\x91\xE6 2 " + kDenshiMail, ColumnRole::kAddress},                // 第 2 電子メール
      // ... except those that say what kind of address it is, or how it is shown.
      {"E-mail Type", ColumnRole::kOther},
      {"E-mail 1 - Type", ColumnRole::kOther},
      {"E-mail 1 - Label", ColumnRole::kOther},
      {"E-mail Display Name", ColumnRole::kOther},
      {"Mail Format", ColumnRole::kOther},
      {kDenshiMail + "\x82\xCC\x8E\xED\x97\xDE", ColumnRole::kOther},  // 電子メールの種類
      {kDenshiMail + "\x95\x5C\x8E\xA6\x96\xBC", ColumnRole::kOther},  // 電子メール表示名
      // The names of the other roles, exactly.
      {"Display Name", ColumnRole::kDisplayName},
      {"Name", ColumnRole::kDisplayName},
      {"Full Name", ColumnRole::kDisplayName},
      {"\x95\x5C\x8E\xA6\x96\xBC", ColumnRole::kDisplayName},  // 表示名
      {"\x96\xBC\x91\x4F", ColumnRole::kDisplayName},          // 名前
      {"\x8E\x81\x96\xBC", ColumnRole::kDisplayName},          // 氏名
      {"First Name", ColumnRole::kGivenName},
      {"Given Name", ColumnRole::kGivenName},
      {"\x96\xBC", ColumnRole::kGivenName},  // 名
      {"Middle Name", ColumnRole::kMiddleName},
      {"Additional Name", ColumnRole::kMiddleName},
      {"\x83\x7E\x83\x68\x83\x8B \x83\x6C\x81\x5B\x83\x80",
       ColumnRole::kMiddleName},  // ミドル ネーム
      {"Last Name", ColumnRole::kFamilyName},
      {"Family Name", ColumnRole::kFamilyName},
      {"Surname", ColumnRole::kFamilyName},
      {"\x90\xA9", ColumnRole::kFamilyName},  // 姓
      {"Nickname", ColumnRole::kNickname},
      {"Nick Name", ColumnRole::kNickname},
      {"\x83\x6A\x83\x62\x83\x4E\x83\x6C\x81\x5B\x83\x80", ColumnRole::kNickname},  // ニックネーム
      {"Notes", ColumnRole::kNotes},
      {"Note", ColumnRole::kNotes},
      {"\x83\x81\x83\x82", ColumnRole::kNotes},  // メモ
      {"\x94\xF5\x8D\x6C", ColumnRole::kNotes},  // 備考
      // Outlook in German.
      {"E-Mail-Adresse", ColumnRole::kAddress},
      {"E-Mail 2: Adresse", ColumnRole::kAddress},
      {"E-Mail-Typ", ColumnRole::kOther},
      {"E-Mail 3: Typ", ColumnRole::kOther},
      {"E-Mail: Angezeigter Name", ColumnRole::kOther},
      {"E-Mail 2: Angezeigter Name", ColumnRole::kOther},
      {"Vorname", ColumnRole::kGivenName},
      {"Weitere Vornamen", ColumnRole::kMiddleName},
      {"Nachname", ColumnRole::kFamilyName},
      {"Notizen", ColumnRole::kNotes},
      {" NACHNAME\t", ColumnRole::kFamilyName},
      {"Vornamen", ColumnRole::kOther},
      // Blanks at the ends and the letter case do not count.
      {"  e-MAIL address\t", ColumnRole::kAddress},
      {kWideSpace + kDenshiMail + kWideSpace, ColumnRole::kAddress},
      {"E-MAIL TYPE", ColumnRole::kOther},
      {" display name ", ColumnRole::kDisplayName},
      {kWideSpace + "\x96\xBC\x91\x4F" + kWideSpace, ColumnRole::kDisplayName},  // 名前
      {"\tFIRST NAME", ColumnRole::kGivenName},
      {"surname ", ColumnRole::kFamilyName},
      {"NICKNAME", ColumnRole::kNickname},
      {" notes", ColumnRole::kNotes},
      // Other names: more or less than a known name, or another blank inside it.
      {"", ColumnRole::kOther},
      {"Names", ColumnRole::kOther},
      {"Yomi Name", ColumnRole::kOther},
      {"Phonetic First Name", ColumnRole::kOther},
      {"First  Name", ColumnRole::kOther},
      {"\x96\xBC\x91\x4F\x81\x69\x82\xE6\x82\xDD\x81\x6A", ColumnRole::kOther},  // 名前（よみ）
      {"Screen Name", ColumnRole::kOther},
      {"Work Phone", ColumnRole::kOther},
      {"* My Contacts", ColumnRole::kOther},
      // Letters that are second bytes are neither folded nor the start of a name: 83 4D is ギ,
      // 83 4A 83 42 83 4E 83 4C is カィクケ (ニックネーム folded would be these bytes).
      {"\x83MAIL", ColumnRole::kOther},
      {"\x83\x4A\x83\x42\x83\x4E\x83\x4C\x81\x5B\x83\x80", ColumnRole::kOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoleOfColumn(c.name), c.role) << Escaped(c.name);
}

// The records that the lines give, each as its fields. With `cuts`, each line is taken in the
// parts that cutting it there makes (a cut past its end counts as one at its end).
std::vector<std::vector<Text>> SplitRecords(char separator, const std::vector<Text>& lines,
                                            const std::vector<std::size_t>& cuts = {}) {
  RecordSplitter records(separator);
  std::vector<std::vector<Text>> split;
  const auto take = [&] {
    std::vector<Text> fields;
    for (std::size_t i = 0; i < records.FieldCount(); ++i)
      fields.emplace_back(records.Field(i));
    split.push_back(fields);
  };
  for (const std::string_view line : lines) {
    std::size_t from = 0;
    bool ended = false;
    for (const std::size_t cut : cuts) {
      const std::size_t to = std::min(std::max(cut, from), line.size());
      ended = records.TakePart(line.substr(from, to - from), false);
      EXPECT_FALSE(ended) << "a record ended before its line";
      from = to;
    }
    if (records.TakePart(line.substr(from), true))
      take();
  }
  if (records.Finish())
    take();
  return split;
}

TEST(RecordSplitterTest, FieldsAsRfc4180HasThem) {
  struct Case {
    std::vector<Text> lines;
    std::vector<std::vector<Text>> records;
  };
  const Case cases[] = {
      {{"a,b,c"}, {{"a", "b", "c"}}},
      {{"a , b"}, {{"a ", " b"}}},
      // Empty fields, and a separator at the end.
      {{",,"}, {{"", "", ""}}},
      {{"a,"}, {{"a", ""}}},
      {{"\"\""}, {{""}}},
      {{"\"\",\"\""}, {{"", ""}}},
      // Runs of empty quoted fields, as Outlook writes them, and what ends such a run.
      {{"\"\",\"\",\"\",\"\",x"}, {{"", "", "", "", "x"}}},
      {{"\"\",\"\",\"\",\"\",\"\""}, {{"", "", "", "", ""}}},
      {{"\"\",\"\",\"\"\"\",\"\",\"\""}, {{"", "", "\"", "", ""}}},
      {{"\"\",\"\",\"\",\"", "\",y"}, {{"", "", "", "\n", "y"}}},
      // Quoted fields hold separators, and "" is one quote.
      {{"\"a,b\",c"}, {{"a,b", "c"}}},
      {{"\"say \"\"hi\"\"\",x"}, {{"say \"hi\"", "x"}}},
      {{"\"\"\"\""}, {{"\""}}},
      // Bytes after the closing quote, and quotes in an unquoted field, stand as they are.
      {{"\"a\"b,c"}, {{"ab", "c"}}},
      {{"\"a\" \"b\",c"}, {{"a \"b\"", "c"}}},
      {{"a\"b\"\"c,d"}, {{"a\"b\"\"c", "d"}}},
      {{" \"a,b\""}, {{" \"a", "b\""}}},
      // A record goes on over the line breaks inside a quoted field; each is one LF.
      {{"\"one", "two\",x", "y"}, {{"one\ntwo", "x"}, {"y"}}},
      {{"a,\"", "", "b\""}, {{"a", "\n\nb"}}},
      {{"\"a,", "\"\"b\"\"\""}, {{"a,\n\"b\""}}},
      // Lines that are wholly empty between records are passed over; a blank is a field.
      {{"", "a", "", "", "b", " "}, {{"a"}, {"b"}, {" "}}},
      // A quote that never closes: the rest of the source is that field.
      {{"a,\"b", "c,d", "", "e"}, {{"a", "b\nc,d\n\ne"}}},
      {{"\"a\"\""}, {{"a\""}}},
      // Quotes and commas are never second bytes: 95 5C is 表, 89 40 is 院, 81 22 stands alone.
      {{"\x95\x5C,\"\x89\x40\",\x81\",\x81"}, {{"\x95\x5C", "\x89\x40", "\x81\"", "\x81"}}},
  };
  for (const Case& c : cases) {
    Text shown;
    std::size_t longest = 0;
    for (const Text& line : c.lines) {
      shown += Escaped(line) + " / ";
      longest = std::max(longest, line.size());
    }
    EXPECT_EQ(SplitRecords(',', c.lines), c.records) << shown;
    // Taken in parts, wherever the lines are cut, in two or in three, the records are the same.
    for (std::size_t first = 0; first <= longest; ++first) {
      for (std::size_t second = first; second <= longest; ++second) {
        EXPECT_EQ(SplitRecords(',', c.lines, {first, second}), c.records)
            << shown << " cut at " << first << " and " << second;
      }
    }
  }
}

TEST(RecordSplitterTest, TheSeparatorIsGiven) {
  EXPECT_EQ(SplitRecords('\t', {"a\t\"b\tc\",d\t", "\"x\"\"", "y\"\tz"}),
            (std::vector<std::vector<Text>>{{"a", "b\tc,d", ""}, {"x\"\ny", "z"}}));
}

TEST(RecordSplitterTest, KeepsOnlyTheColumnsAskedFor) {
  RecordSplitter records(',');
  ASSERT_TRUE(records.TakeLine("h1,h2,h3"));
  records.KeepOnly({false, true});
  ASSERT_FALSE(records.TakeLine("\"a\",\"b"));
  ASSERT_TRUE(records.TakeLine("c\",d,e"));
  EXPECT_EQ(records.FieldCount(), 4u);
  EXPECT_EQ(records.Field(0), "");
  EXPECT_EQ(records.Field(1), "b\nc");
  EXPECT_EQ(records.Field(2), "");
  EXPECT_EQ(records.Field(4), "");
}

// By record, whether the fields not kept (all but the first) hold more than blanks, the lines
// taken whole and, cut at each place, in two parts.
std::vector<std::vector<bool>> SkippedMoreThanBlanks(const std::vector<Text>& lines) {
  std::size_t longest = 0;
  for (const Text& line : lines)
    longest = std::max(longest, line.size());
  std::vector<std::vector<bool>> byCut;
  for (std::size_t cut = 0; cut <= longest + 1; ++cut) {
    RecordSplitter records(',');
    records.KeepOnly({true});
    std::vector<bool> more;
    for (const std::string_view line : lines) {
      const std::size_t at = std::min(cut, line.size());
      if (cut <= longest) {
        EXPECT_FALSE(records.TakePart(line.substr(0, at), false));
      }
      if (records.TakePart(cut <= longest ? line.substr(at) : line, true))
        more.push_back(records.SkippedMoreThanBlanks());
    }
    if (records.Finish())
      more.push_back(records.SkippedMoreThanBlanks());
    byCut.push_back(more);
  }
  return byCut;
}

TEST(RecordSplitterTest, TellsWhetherTheFieldsNotKeptHoldMoreThanBlanks) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  struct Case {
    std::vector<Text> lines;
    std::vector<bool> more;
  };
  const Case cases[] = {
      {{"kept"}, {false}},
      {{"a, \t,", "x, , "}, {false, false}},
      {{"a,x", "b, "}, {true, false}},
      {{"a, , ,\"\",\"\",@"}, {true}},
      // Line breaks in a quoted field are blanks; its quotes are none of its bytes.
      {{"a,\" ", "\r\"\t"}, {false}},
      {{"a,\"\"\"\""}, {true}},
      // 81 40 is a full-width space; 83 40 is ァ, whose 40 is no blank; an 81 alone is a
      // character of its own, at the end of a field or before a line break.
      {{"a,\x81\x40 \x81\x40,\x81\x40"}, {false}},
      {{"a,\"\x81\"\x40"}, {false}},
      {{"a,\x83\x40"}, {true}},
      {{"a,\x81"}, {true}},
      {{"a,\x81,\x40"}, {true}},
      {{"a,\x81 \x40"}, {true}},
      {{"a,\"\x81", "\x40\""}, {true}},
  };
  for (const Case& c : cases) {
    Text shown;
    for (const Text& line : c.lines)
      shown += Escaped(line) + " / ";
    const std::vector<std::vector<bool>> byCut = SkippedMoreThanBlanks(c.lines);
    for (std::size_t cut = 0; cut < byCut.size(); ++cut)
      EXPECT_EQ(byCut[cut], c.more) << shown << " cut at " << cut;
  }
  // Without lead bytes, 81 is a character of its own.
  ScopedLeadBytes none{LeadByteSet()};
  EXPECT_EQ(SkippedMoreThanBlanks({"a,\x81\x40"})[0], std::vector<bool>{true});
}

// The kept fields of a record are held up to the bound, and the others not at all, however
// long they go on.
TEST(RecordSplitterTest, HoldsTheKeptFieldsOnlyAndThemUpToTheBound) {
  const Text mebibyte(1024 * 1024, 'x');
  const std::size_t parts = kLargestHeld / mebibyte.size();
  for (const std::size_t kept : {0u, 1u}) {
    RecordSplitter records(',');
    ASSERT_TRUE(records.TakeLine("h1,h2"));
    records.KeepOnly({kept == 0, kept == 1});
    ASSERT_FALSE(records.TakePart("a,\"", false));
    for (std::size_t i = 0; i < parts; ++i)
      ASSERT_FALSE(records.TakePart(mebibyte, false));
    if (kept == 0) {
      EXPECT_FALSE(records.TakePart("y", true));  // the unkept field goes on, held nowhere
      EXPECT_EQ(records.HeldBytes(), 1u);
      continue;
    }
    EXPECT_EQ(records.HeldBytes(), kLargestHeld);
    try {
      records.TakePart("y", true);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.message().Flat(), messages::kOutOfMemory);
    }
  }
}

// What the lines of a first record give, taken one after the other.
ColumnReader::Header LastOfHeaderLines(const std::vector<Text>& lines,
                                       ColumnReader::TwoFields twoFields) {
  EntryLines entries;
  ColumnReader columns(',', entries, twoFields);
  ColumnReader::Header last = ColumnReader::Header::kOpen;
  for (const Text& line : lines)
    last = columns.TakeHeaderLine(line);
  return last;
}

TEST(ColumnReaderTest, WhatMakesTheFirstRecordAHeader) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  using Header = ColumnReader::Header;
  struct Case {
    std::vector<Text> lines;
    Header last;  // what the last line gives
  };
  const Case cases[] = {
      {{"Name,Notes,E-mail Address"}, Header::kFound},
      {{"\"Name\",\"E-mail Address\""}, Header::kFound},
      {{"E-mail Address,\"\""}, Header::kFound},
      {{"", "", "Name,Notes,E-mail"}, Header::kFound},
      {{"\"Name", "x\",Notes,E-mail"}, Header::kFound},
      // 89 40 is 院, whose second byte is no at sign.
      {{"Name,E-mail,\x89\x40"}, Header::kFound},
      // Two plain fields are a file without a header; so is a record without an address column.
      {{"Name,E-mail Address"}, Header::kNone},
      {{"E-mail Address,Name"}, Header::kNone},
      {{"Name,Phone,Notes"}, Header::kNone},
      {{"\"Name\",\"E-mail Type\""}, Header::kNone},
      // An at sign anywhere in the first record.
      {{"Name,Notes,E-mail,a@x"}, Header::kNone},
      {{"\"Name", "a@x\",Notes,E-mail"}, Header::kNone},
      {{"Name,Notes,E-mail\x89\x40@"}, Header::kNone},
      // Not ended yet.
      {{""}, Header::kOpen},
      {{"\"Name,Notes,E-mail"}, Header::kOpen},
      {{"\"Name,Notes,E-mail", "a@x"}, Header::kOpen},
      // Larger than any header row (64 KiB with the line ends), however few bytes its fields
      // hold: the line is not taken.
      {{"Name,Notes,E-mail," + Text(65536 - 18, 'x')}, Header::kFound},
      {{"Name,Notes,E-mail," + Text(65536 - 17, 'x')}, Header::kTooLarge},
      {{"\"Name", Text(65536 - 15, ','), "\",E-mail"}, Header::kFound},
      {{"\"Name", Text(65536 - 14, ','), "\",E-mail"}, Header::kTooLarge},
      // (Each of these lines ends the quoted field, then has empty fields, then opens another.)
      {{"\"Name,E-mail", "\"" + Text(40000, ',') + "\"", "\"" + Text(40000, ',') + "\""},
       Header::kTooLarge},
  };
  for (const Case& c : cases) {
    Text shown;
    for (const Text& line : c.lines)
      shown += Escaped(line.substr(0, 40)) + " / ";
    EXPECT_EQ(LastOfHeaderLines(c.lines, ColumnReader::TwoFields::kNone), c.last) << shown;
  }
}

TEST(ColumnReaderTest, TwoFieldsWithTheAddressFirstWhereTheReaderAllowsThem) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  using Header = ColumnReader::Header;
  struct Case {
    Text line;
    Header allowed;  // with TwoFields::kAddressThenName
  };
  const Case cases[] = {
      {"email,name", Header::kFound},
      {" E-mail Address , Display Name ", Header::kFound},
      {"E-Mail-Adresse,Nachname", Header::kFound},
      {"email,nick name", Header::kFound},
      {"email,notes", Header::kNone},
      {"email,phone", Header::kNone},
      {"email,email 2", Header::kNone},
      {"name,email", Header::kNone},
      {"email", Header::kNone},
      {"email,name,", Header::kFound},  // three fields
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastOfHeaderLines({c.line}, ColumnReader::TwoFields::kAddressThenName), c.allowed)
        << Escaped(c.line);
    const Header without = c.line.ends_with(",") ? Header::kFound : Header::kNone;
    EXPECT_EQ(LastOfHeaderLines({c.line}, ColumnReader::TwoFields::kNone), without)
        << Escaped(c.line);
  }
}

}  // namespace
}  // namespace selvane
