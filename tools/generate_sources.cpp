// Writes the inputs of tools/benchmark: sources of every format and address books, in code page
// 932 with CR LF line ends, as exports of Japanese address books look, and the hostile shapes that
// would expose a step that is not linear. The same seed always gives the same bytes, so that the
// books written from them can be compared between builds.
//
//   generate_sources --format FORMAT --bytes N [--seed S] OUTPUT
//
// FORMAT: csv, csv-outlook, csv-nec (NEC's special characters), ldif, txt, vcf, adr, book, or one
// of the hostile shapes hostile-csv-removals, hostile-csv-lead-bytes, hostile-vcard-notes,
// hostile-adr-fields, hostile-ldif-lines, hostile-book, and the UTF-8 ones hostile-utf8-one-record,
// hostile-utf8-tiny-records, hostile-utf8-four-bytes, hostile-utf8-invalid; or one of the huge
// records huge-csv-open-quote, huge-csv-open-quote-other, huge-vcard-no-end,
// huge-vcard-folded-photo, huge-vcard-folded-note, huge-ldif-one-record, huge-ldif-folded-photo.
// The file is at least N bytes, ending with a whole record (but for the huge ones). Prints the
// number of entry lines that the file gives as a source (for a book: its number of lines; for a
// huge record that the reader cannot hold, 0).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/messages.h"

namespace {

// splitmix64: small, fast, and the same numbers on every system and compiler (unlike the
// standard library's distributions).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. count - 1
  std::size_t Below(std::size_t count) { return static_cast<std::size_t>(Next() % count); }
  // True in percent out of 100 calls.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

struct Name {
  std::string_view kanji;
  std::string_view romaji;
};

// clang-format off

// Names and words with second bytes 0x5C (backslash) and 0x40 (at sign) among them: 表 95 5C,
// 能 94 5C, 十 8F 5C, 曾 91 5C, 申 90 5C, 圭 8C 5C, 予 97 5C; 宗 8F 40, 法 96 40, 蓮 98 40,
// 諭 97 40, 院 89 40, 機 8B 40.
const Name kFamilyNames[] = {
    {"\x8E\x52\x93\x63", "yamada"},     // 山田
    {"\x93\x63\x92\x86", "tanaka"},     // 田中
    {"\x8D\xB2\x93\xA1", "sato"},       // 佐藤
    {"\x97\xE9\x96\xD8", "suzuki"},     // 鈴木
    {"\x8D\x82\x8B\xB4", "takahashi"},  // 高橋
    {"\x88\xC9\x93\xA1", "ito"},        // 伊藤
    {"\x93\x6E\x95\xD3", "watanabe"},   // 渡辺
    {"\x92\x86\x91\xBA", "nakamura"},   // 中村
    {"\x8F\xAC\x97\xD1", "kobayashi"},  // 小林
    {"\x8B\x7B\x96\x7B", "miyamoto"},   // 宮本
    {"\x95\x5C", "omote"},              // 表
    {"\x94\x5C\x93\x6F", "noto"},       // 能登
    {"\x8F\x5C\x89\xCD", "sogo"},       // 十河
    {"\x8F\x40\x91\x9C", "munakata"},   // 宗像
    {"\x91\x5C\x89\xE4", "soga"},       // 曾我
    {"\x96\x40\x8C\x8E", "norizuki"},   // 法月
};
const Name kGivenNames[] = {
    {"\x91\xBE\x98\x59", "taro"},              // 太郎
    {"\x89\xD4\x8E\x71", "hanako"},            // 花子
    {"\x88\xEA\x98\x59", "ichiro"},            // 一郎
    {"\x94\xFC\x95\xE4", "miho"},              // 美穂
    {"\x90\x5C\x8C\xE1", "shingo"},            // 申吾
    {"\x8C\x5C\x89\xEE", "keisuke"},           // 圭介
    {"\x98\x40", "ren"},                       // 蓮
    {"\x97\x40\x8B\x67", "yukichi"},           // 諭吉
    {"\x96\x40\x8E\x71", "noriko"},            // 法子
    {"\x8F\x40\x88\xEA", "soichi"},            // 宗一
    {"\x94\x5C\x8B\x76", "yoshihisa"},         // 能久
    {"\x8F\x5C\x98\x61\x8E\x71", "towako"},    // 十和子
    {"\x97\x7A\x8E\x71", "yoko"},              // 陽子
    {"\x8C\x92\x91\xBE", "kenta"},             // 健太
    {"\x8B\x4D\x94\x56", "takayuki"},          // 貴之
    {"\x97\x5C\x8E\x6A\x8E\x71", "yoshiko"},   // 予史子
};
const std::string_view kNoteWords[] = {
    "\x95\x5C\x8E\x51\x93\xB9",                          // 表参道
    "\x95\x61\x89\x40",                                  // 病院
    "\x89\x40\x92\xB7",                                  // 院長
    "\x8E\xE6\x88\xF8\x90\xE6",                          // 取引先
    "\x97\x46\x90\x6C",                                  // 友人
    "\x93\xAF\x91\x8B\x89\xEF\x82\xCC\x8A\xB2\x8E\x96",  // 同窓会の幹事
    "\x83\x5C\x83\x74\x83\x67\x8A\x4A\x94\xAD\x95\x94",  // ソフト開発部
    "\x89\x63\x8B\xC6\x89\xDB\x92\xB7",                  // 営業課長
    "\x92\x61\x90\xB6\x93\xFA\x82\xCD\x8F\x5C\x8C\x8E",  // 誕生日は十月
    "\x8E\xA9\x91\xEE",                                  // 自宅
    "\x8C\x67\x91\xD1",                                  // 携帯
    "\x93\x8C\x8B\x9E",                                  // 東京
    "\x91\xE5\x8D\xE3",                                  // 大阪
    "\x8B\x9E\x93\x73",                                  // 京都
    "\x96\xBC\x8C\xC3\x89\xAE",                          // 名古屋
    "\x89\xA1\x95\x6C",                                  // 横浜
    "\x95\x9F\x89\xAA",                                  // 福岡
    "\x8E\x44\x96\x79",                                  // 札幌
    "\x95\x69\x90\xEC",                                  // 品川
    "\x8F\x61\x92\x4A",                                  // 渋谷
    "\x90\x56\x8F\x68",                                  // 新宿
    "\x90\x5C\x8D\x9E\x82\xDD\x8D\xCF\x82\xDD",          // 申込み済み
    "\x97\x5C\x96\xF1\x82\xA0\x82\xE8",                  // 予約あり
    "\x8B\x40\x8A\x42\x90\xDD\x8C\x76",                  // 機械設計
    "\x96\x40\x96\xB1\x95\x94",                          // 法務部
};
// NEC's special characters, as Windows address books hold them in names and notes (code page
// 932's lead byte 87), and half-width katakana.
const std::string_view kNecWords[] = {
    "\x87\x8A",                  // ㈱
    "\x87\x8B",                  // ㈲
    "\x87\x40\x87\x41\x87\x42",  // ①②③
    "\x87\x82\x87\x53",          // №⑳
    "\x87\x84",                  // ℡
    "\x87\x7E",                  // ㍻
    "\x87\x60\x87\x63\x87\x73",  // ㌔㌘㎏
    "\x87\x54\x87\x55",          // ⅠⅡ
    "\xB6\xCC\xDE\xBC\xB7",      // ｶﾌﾞｼｷ
};
// 名前,電子メール アドレス
constexpr std::string_view kCsvHeader = "\x96\xBC\x91\x4F,\x93\x64\x8E\x71\x83\x81\x81\x5B\x83\x8B \x83\x41\x83\x68\x83\x8C\x83\x58";
// 自宅電話 :
constexpr std::string_view kPhoneLabel = "\x8E\xA9\x91\xEE\x93\x64\x98\x62 : ";
// メモ :
constexpr std::string_view kMemoLabel = "\x83\x81\x83\x82 : ";
// The ideographic space, second byte 0x40.
constexpr std::string_view kWideSpace = "\x81\x40";

// clang-format on

const std::string_view kDomains[] = {"example.co.jp", "example.ne.jp", "example.jp",
                                     "mail.example.com", "example.or.jp"};
constexpr std::string_view kCrLf = "\r\n";

// One person of an exported address book.
struct Person {
  const Name* family;
  const Name* given;
  std::string name;  // family and given name, with an ASCII or ideographic space between
  std::string address;
  std::string secondAddress;  // empty for most
  std::string nickname;
  std::string notes;  // empty for some
  std::string phone;
};

std::string Digits(Random& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i)
    digits += static_cast<char>('0' + random.Below(10));
  return digits;
}

std::string AddressOf(Random& random, const Name& family, const Name& given) {
  std::string address(given.romaji);
  address += random.Percent(50) ? "." : "_";
  address += family.romaji;
  if (random.Percent(60))
    address += Digits(random, 1 + static_cast<int>(random.Below(3)));
  address += '@';
  address += random.Pick(kDomains);
  return address;
}

Person MakePerson(Random& random) {
  const Name& family = random.Pick(kFamilyNames);
  const Name& given = random.Pick(kGivenNames);
  Person person;
  person.family = &family;
  person.given = &given;
  person.name = family.kanji;
  person.name += random.Percent(40) ? kWideSpace : " ";
  person.name += given.kanji;
  person.address = AddressOf(random, family, given);
  if (random.Percent(20))
    person.secondAddress = AddressOf(random, family, given);
  person.nickname = given.kanji;
  const std::size_t words = random.Below(4);
  for (std::size_t i = 0; i < words; ++i) {
    if (i > 0)
      person.notes += random.Percent(50) ? kWideSpace : " ";
    person.notes += random.Pick(kNoteWords);
  }
  // One draw per statement: the order of the operands of + is not fixed, and the bytes must not
  // depend on the compiler.
  person.phone = "0" + Digits(random, 1);
  person.phone += "-" + Digits(random, 4);
  person.phone += "-" + Digits(random, 4);
  return person;
}

// Writes the file in large pieces as it grows.
class Output {
 public:
  explicit Output(const std::string& path) : file_(path, std::ios::binary | std::ios::trunc) {
    if (!file_)
      throw std::runtime_error("cannot create " + path);
  }
  void Flush() {
    file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!file_)
      throw std::runtime_error("cannot write the file");
    buffer_.clear();
  }

  std::string& Buffer() { return buffer_; }
  std::uint64_t Size() const { return written_ + buffer_.size(); }
  // Called after each record.
  void Record() {
    if (buffer_.size() >= (1u << 20)) {
      written_ += buffer_.size();
      Flush();
    }
  }

 private:
  std::ofstream file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

// Each writer appends one record to the buffer and returns the entry lines it gives.
using RecordWriter = std::function<std::uint64_t(Random&, std::string&)>;

// name,address,notes after a header line of two fields, which names no notes column and so
// leaves each line to be read by itself; some lines have no notes field, a few no address.
std::uint64_t CsvRecord(Random& random, std::string& out) {
  const Person person = MakePerson(random);
  out += person.name;
  out += ',';
  const bool noAddress = random.Percent(2);
  if (!noAddress)
    out += person.address;
  if (noAddress || random.Percent(80)) {
    out += ',';
    out += person.notes;
  }
  out += kCrLf;
  return noAddress ? 0 : 1;
}

// As CsvRecord, with NEC's special characters and half-width katakana in most names and notes: a
// company's ㈱, a numbered ①, ℡.
std::uint64_t NecCsvRecord(Random& random, std::string& out) {
  const Person person = MakePerson(random);
  if (random.Percent(60))
    out += random.Pick(kNecWords);
  out += person.name;
  out += ',';
  out += person.address;
  out += ',';
  out += person.notes;
  out += random.Pick(kNecWords);
  out += kCrLf;
  return 1;
}

// Outlook's export: 92 columns, every field quoted, most of them empty; the notes over several
// lines, now and then with a doubled quote.
constexpr std::string_view kOutlookColumns[] = {
    "Title",
    "First Name",
    "Middle Name",
    "Last Name",
    "Suffix",
    "Company",
    "Department",
    "Job Title",
    "Business Street",
    "Business Street 2",
    "Business Street 3",
    "Business City",
    "Business State",
    "Business Postal Code",
    "Business Country/Region",
    "Home Street",
    "Home Street 2",
    "Home Street 3",
    "Home City",
    "Home State",
    "Home Postal Code",
    "Home Country/Region",
    "Other Street",
    "Other Street 2",
    "Other Street 3",
    "Other City",
    "Other State",
    "Other Postal Code",
    "Other Country/Region",
    "Assistant's Phone",
    "Business Fax",
    "Business Phone",
    "Business Phone 2",
    "Callback",
    "Car Phone",
    "Company Main Phone",
    "Home Fax",
    "Home Phone",
    "Home Phone 2",
    "ISDN",
    "Mobile Phone",
    "Other Fax",
    "Other Phone",
    "Pager",
    "Primary Phone",
    "Radio Phone",
    "TTY/TDD Phone",
    "Telex",
    "Account",
    "Anniversary",
    "Assistant's Name",
    "Billing Information",
    "Birthday",
    "Business Address PO Box",
    "Categories",
    "Children",
    "Directory Server",
    "E-mail Address",
    "E-mail Type",
    "E-mail Display Name",
    "E-mail 2 Address",
    "E-mail 2 Type",
    "E-mail 2 Display Name",
    "E-mail 3 Address",
    "E-mail 3 Type",
    "E-mail 3 Display Name",
    "Gender",
    "Government ID Number",
    "Hobby",
    "Home Address PO Box",
    "Initials",
    "Internet Free Busy",
    "Keywords",
    "Language",
    "Location",
    "Manager's Name",
    "Mileage",
    "Notes",
    "Office Location",
    "Organizational ID Number",
    "Other Address PO Box",
    "Priority",
    "Private",
    "Profession",
    "Referred By",
    "Sensitivity",
    "Spouse",
    "User 1",
    "User 2",
    "User 3",
    "User 4",
    "Web Page",
};

std::string OutlookHeader() {
  std::string header;
  for (const std::string_view column : kOutlookColumns)
    header += (header.empty() ? "\"" : ",\"") + std::string(column) + "\"";
  return header + "\r\n";
}

std::uint64_t OutlookRecord(Random& random, std::string& out) {
  const Person person = MakePerson(random);
  const bool second = !person.secondAddress.empty();
  std::string notes = person.notes;
  if (!notes.empty() && random.Percent(70)) {
    notes += "\r\n" + std::string(kPhoneLabel) + person.phone + "\r\n";
    notes += random.Percent(20) ? "\"\"" + std::string(random.Pick(kNoteWords)) + "\"\""
                                : std::string(random.Pick(kNoteWords));
  }
  const std::string displayName = person.name + " (" + person.address + ")";
  std::map<std::string_view, std::string> values = {
      {"First Name", std::string(person.given->kanji)},
      {"Last Name", std::string(person.family->kanji)},
      {"Business Phone", person.phone},
      {"Anniversary", "0/0/00"},
      {"Birthday", "0/0/00"},
      {"E-mail Address", person.address},
      {"E-mail Type", "SMTP"},
      {"E-mail Display Name", displayName},
      {"E-mail 2 Address", person.secondAddress},
      {"E-mail 2 Type", second ? "SMTP" : ""},
      {"Gender", "Unspecified"},
      {"Notes", notes},
      {"Priority", "Normal"},
      {"Private", "False"},
      {"Sensitivity", "Normal"},
  };
  if (random.Percent(30)) {
    std::string& mobile = values["Mobile Phone"];
    mobile = "090-" + Digits(random, 4);
    mobile += "-" + Digits(random, 4);
  }
  if (random.Percent(30))
    values["Categories"] = std::string(random.Pick(kNoteWords));
  bool first = true;
  for (const std::string_view column : kOutlookColumns) {
    out += first ? "\"" : ",\"";
    first = false;
    const auto value = values.find(column);
    if (value != values.end())
      out += value->second;
    out += '"';
  }
  out += kCrLf;
  return second ? 2 : 1;
}

// A Netscape entry: the dn line among the other attribute lines, a blank line after it.
std::uint64_t LdifRecord(Random& random, std::string& out) {
  const Person person = MakePerson(random);
  out += "dn: cn=" + person.name + ",mail=" + person.address + "\r\n";
  out += "objectclass: top\r\nobjectclass: person\r\n";
  out += "cn: " + person.name + "\r\n";
  out += "mail: " + person.address + "\r\n";
  if (!person.notes.empty())
    out += "description: " + person.notes + "\r\n";
  out += "telephonenumber: " + person.phone + "\r\n";
  out += "modifytimestamp: 0Z\r\n\r\n";
  return 1;
}

// A printed listing: the name, the label, the addresses indented, then other fields (the first of
// them in the lines that end the addresses) and a blank line.
std::uint64_t TextRecord(Random& random, std::string& out) {
  const Person person = MakePerson(random);
  out += person.name;
  out += kCrLf;
  out +=
      random.Percent(90) ? selvane::messages::kLabelFullWidth : selvane::messages::kLabelHalfWidth;
  out += kCrLf;
  std::uint64_t entries = 0;
  for (const std::string* address : {&person.address, &person.secondAddress}) {
    if (address->empty())
      continue;
    out += "    " + *address + (random.Percent(10) ? "\t" : "") + "\r\n";
    ++entries;
  }
  const std::string phone = std::string(kPhoneLabel) + person.phone + "\r\n";
  const std::string memo = std::string(kMemoLabel) + person.notes + "\r\n";
  out += random.Percent(50) ? phone + memo : memo + phone;
  out += kCrLf;
  return entries;
}

// The bytes as quoted-printable, every byte outside printable ASCII and every "=" encoded.
std::string QuotedPrintable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '=') {
      encoded += c;
    } else {
      encoded += '=';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

// A vCard 2.1 card: FN, a plain or quoted-printable NOTE of several lines (=0D=0A) for most, then
// one or two EMAIL lines.
std::uint64_t VCardRecord(Random& random, std::string& out) {
  const Person person = MakePerson(random);
  const bool declared = random.Percent(50);
  const std::string_view charset = declared ? ";CHARSET=SHIFT_JIS" : "";
  out += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  out += "N" + std::string(charset) + ":" + person.name + ";;;;\r\n";
  out += "FN" + std::string(charset) + ":" + person.name + "\r\n";
  const std::size_t noteKind = random.Below(3);
  if (noteKind == 1 && !person.notes.empty()) {
    out += "NOTE" + std::string(charset) + ":" + person.notes + "\r\n";
  } else if (noteKind == 2) {
    const std::string note = person.notes + "\r\n" + std::string(kPhoneLabel) + person.phone +
                             "\r\n" + std::string(random.Pick(kNoteWords));
    out += "NOTE" + std::string(charset) + ";ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(note) +
           "\r\n";
  }
  out += "TEL;HOME;VOICE:" + person.phone + "\r\n";
  std::uint64_t entries = 0;
  for (const std::string* address : {&person.address, &person.secondAddress}) {
    if (address->empty())
      continue;
    out += (entries == 0 ? "EMAIL;PREF;INTERNET:" : "EMAIL;INTERNET:") + *address + "\r\n";
    ++entries;
  }
  out += "END:VCARD\r\n";
  // A card gives an address once: a second one that repeats the first gives no entry.
  return entries == 2 && person.secondAddress == person.address ? 1 : entries;
}

// address, name, notes 1, nickname, notes 2, notes 3; a few lines hold a heading alone.
std::uint64_t AdrRecord(Random& random, std::string& out) {
  if (random.Percent(2)) {
    out += std::string(random.Pick(kNoteWords)) + "\r\n";
    return 0;
  }
  const Person person = MakePerson(random);
  out += person.address + "\t" + person.name + "\t" + person.notes + "\t" + person.nickname + "\t" +
         person.phone + "\t" + std::string(random.Pick(kNoteWords)) + "\r\n";
  return 1;
}

// A Selvane address book: entry lines, some with notes, and a dated group of earlier imports now
// and then. Counts lines.
std::uint64_t BookRecord(Random& random, std::string& out) {
  const auto entry = [&random, &out] {
    const Person person = MakePerson(random);
    out += person.name + ": " + person.address;
    if (!person.notes.empty())
      out += "\t0\t\t\t\t\t" + person.notes + "\\n" + person.phone + "\\n";
    out += kCrLf;
  };
  if (!random.Percent(5)) {
    entry();
    return 1;
  }
  const std::size_t members = 2 + random.Below(20);
  out += "GROUP Import20" + Digits(random, 10) + "\r\n";
  for (std::size_t i = 0; i < members; ++i)
    entry();
  out += "END GROUP\r\n";
  return members + 2;
}

// The hostile shapes: one huge record, or very many that the reader must each handle in constant
// time.
std::uint64_t Repeat(Output& output, std::uint64_t bytes, std::string_view piece) {
  std::uint64_t count = 0;
  while (output.Size() < bytes) {
    output.Buffer() += piece;
    output.Record();
    ++count;
  }
  return count;
}

std::uint64_t WriteHostile(const std::string& shape, Output& output, std::uint64_t bytes) {
  std::string& out = output.Buffer();
  if (shape == "csv-removals") {  // non-record lines, then one record
    Repeat(output, bytes, "no record here\r\n");
    out += "Last,l@x\r\n";
    return 1;
  }
  if (shape == "csv-lead-bytes") {  // an even run of lead bytes, then an at sign
    out += "Name,a@x,";
    Repeat(output, bytes, "\x81\x81");
    out += "@\r\n";
    return 1;
  }
  if (shape == "vcard-notes") {  // one long quoted-printable note with escaped line breaks
    out += "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:";
    Repeat(output, bytes, "ab=0D=0A\\n");
    out += "\r\nEMAIL:a@x\r\nEND:VCARD\r\n";
    return 1;
  }
  if (shape == "adr-fields") {  // one line of very many fields
    Repeat(output, bytes, "f\t");
    out += "\r\n";
    return 1;
  }
  if (shape == "ldif-lines")
    return Repeat(output, bytes, "dn: cn=Name,mail=a@x\r\n");
  if (shape == "book")
    return Repeat(output, bytes, "Someone: s@x\r\n");
  // UTF-8 with a byte-order mark, converted piece by piece: one record of kanji, very many tiny
  // records (with LF line ends), characters of four bytes that the code page lacks, and bytes
  // that are no UTF-8 at all.
  if (shape == "utf8-one-record") {
    out += "\xEF\xBB\xBFName,a@x,";
    Repeat(output, bytes, "\xE5\xB1\xB1\xE7\x94\xB0");  // 山田
    out += "\r\n";
    return 1;
  }
  if (shape == "utf8-tiny-records") {
    out += "\xEF\xBB\xBF";
    return Repeat(output, bytes, "\xE5\xB1\xB1,a@x\n");
  }
  if (shape == "utf8-four-bytes") {
    out += "\xEF\xBB\xBFName,a@x,";
    Repeat(output, bytes, "\xF0\x9F\x98\x80");  // 😀
    out += "\r\n";
    return 1;
  }
  if (shape == "utf8-invalid") {
    out += "\xEF\xBB\xBFName,a@x,";
    Repeat(output, bytes, "\xFF\xC3\xE5\xB1");
    out += "\r\n";
    return 1;
  }
  throw std::runtime_error("unknown format hostile-" + shape);
}

// The huge records: one record, or one line, of about the whole size, which a reader must not
// hold beyond what it uses of it. Each gives its entries where the reader passes the huge part
// over (0 where the reader must end the run, as it holds too much).
std::uint64_t WriteHuge(const std::string& shape, Output& output, std::uint64_t bytes) {
  std::string& out = output.Buffer();
  // Lines of the piece with a number of their own, up to the size.
  const auto numbered = [&output, bytes](std::string_view before, std::string_view after) {
    for (std::uint64_t i = 0; output.Size() < bytes; ++i) {
      output.Buffer().append(before).append(std::to_string(i)).append(after);
      output.Record();
    }
  };
  // A value folded over lines of a blank and 76 bytes, up to the size.
  const auto folded = [&output, bytes](std::string_view line) {
    Repeat(output, bytes, "\r\n " + std::string(line));
  };
  constexpr std::string_view kBase64Line =
      "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsK";
  constexpr std::string_view kNoteLine =
      "a note folded over line after line, as long as the base64 of a photo goes on";
  if (shape == "csv-open-quote" || shape == "csv-open-quote-other") {
    // A quote that never closes, in the notes or in a column of no role: the rest of the file
    // is that field.
    const bool other = shape == "csv-open-quote-other";
    out += "First Name,Last Name,Display Name,Primary Email,Notes";
    out += other ? ",Web Page 1\r\n" : "\r\n";
    out += "Taro,Yamada,Taro Yamada,taro@example.jp,friend";
    out += other ? ",\"" : "\r\nHanako,Suzuki,Hanako Suzuki,hanako@example.jp,\"";
    Repeat(output, bytes,
           "the rest of the file in one field, its quote never closed 0123456789\r\n");
    return other ? 1 : 0;
  }
  if (shape == "vcard-no-end") {  // a card of address after address, and no END:VCARD
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Someone\r\n";
    numbered("EMAIL;TYPE=INTERNET:person", "@example.com\r\n");
    return 0;
  }
  if (shape == "vcard-folded-photo" || shape == "vcard-folded-note") {
    // A photo's base64, or a note, folded over lines of 76 bytes; a card after it.
    const bool photo = shape == "vcard-folded-photo";
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Taro Yamada\r\nEMAIL:taro@example.jp\r\n";
    out += photo ? "PHOTO;ENCODING=b;TYPE=JPEG:" : "NOTE:";
    folded(photo ? kBase64Line : kNoteLine);
    out +=
        "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Hanako Suzuki\r\nEMAIL:hanako@example.jp\r\n"
        "END:VCARD\r\n";
    return photo ? 2 : 0;
  }
  if (shape == "ldif-one-record") {  // a record of address after address
    out += "dn: cn=Someone,mail=someone@example.com\r\ncn: Someone\r\n";
    numbered("mail: person", "@example.com\r\n");
    return 0;
  }
  if (shape == "ldif-folded-photo") {  // a photo's base64 folded over lines, then an address
    out += "dn: cn=Taro Yamada,mail=taro@example.jp\r\njpegPhoto:: ";
    folded(kBase64Line);
    out += "\r\nmail: yamada@example.jp\r\n\r\ndn: cn=Hanako Suzuki,mail=hanako@example.jp\r\n";
    return 3;
  }
  throw std::runtime_error("unknown format huge-" + shape);
}

std::uint64_t Generate(const std::string& format, std::uint64_t bytes, std::uint64_t seed,
                       Output& output) {
  constexpr std::string_view kHostile = "hostile-";
  if (format.starts_with(kHostile))
    return WriteHostile(format.substr(kHostile.size()), output, bytes);
  constexpr std::string_view kHuge = "huge-";
  if (format.starts_with(kHuge))
    return WriteHuge(format.substr(kHuge.size()), output, bytes);

  const std::map<std::string, RecordWriter> writers = {
      {"csv", CsvRecord},   {"csv-outlook", OutlookRecord}, {"ldif", LdifRecord},
      {"txt", TextRecord},  {"vcf", VCardRecord},           {"adr", AdrRecord},
      {"book", BookRecord}, {"csv-nec", NecCsvRecord},
  };
  const auto writer = writers.find(format);
  if (writer == writers.end())
    throw std::runtime_error("unknown format " + format);
  // Each format its own people: the book does not repeat the sources.
  std::uint64_t salt = 0xCBF29CE484222325ull;  // FNV-1a of the name, the same everywhere
  for (const char c : format)
    salt = (salt ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  Random random(seed ^ salt);
  std::uint64_t entries = 0;
  if (format == "csv" || format == "csv-nec")
    output.Buffer() += std::string(kCsvHeader) + "\r\n";
  if (format == "csv-outlook")
    output.Buffer() += OutlookHeader();
  if (format == "ldif")
    output.Buffer() += "version: 1\r\n";
  while (output.Size() < bytes) {
    entries += writer->second(random, output.Buffer());
    output.Record();
  }
  return entries;
}

std::uint64_t NumberOf(std::string_view text, const char* what) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw std::runtime_error(std::string("not a number for ") + what + ": " + std::string(text));
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string format, path;
    std::uint64_t bytes = 100ull << 20;
    std::uint64_t seed = 932;
    for (int i = 1; i < argc; ++i) {
      const std::string_view argument = argv[i];
      const bool hasValue = i + 1 < argc;
      if (argument == "--format" && hasValue) {
        format = argv[++i];
      } else if (argument == "--bytes" && hasValue) {
        bytes = NumberOf(argv[++i], "--bytes");
      } else if (argument == "--seed" && hasValue) {
        seed = NumberOf(argv[++i], "--seed");
      } else if (path.empty() && !argument.starts_with("--")) {
        path = argument;
      } else {
        throw std::runtime_error("unexpected argument " + std::string(argument));
      }
    }
    if (format.empty() || path.empty())
      throw std::runtime_error("usage: generate_sources --format FORMAT --bytes N [--seed S] FILE");
    Output output(path);
    const std::uint64_t entries = Generate(format, bytes, seed, output);
    output.Flush();
    std::cout << entries << '\n';
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "generate_sources: " << error.what() << '\n';
    return 1;
  }
}
