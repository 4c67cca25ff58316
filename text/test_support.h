// Helpers shared by the tests: a temporary folder, whole-file reads and writes, and the lead
// bytes for the length of a test.
#pragma once

#include <string>
#include <vector>

#include "text/text.h"

namespace selvane::testing {

// A new empty folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const Text& path() const { return path_; }
  // The path of an entry in the folder.
  Text operator/(const Text& name) const { return path_ + "/" + name; }
  // The names of the entries in the folder, sorted.
  std::vector<Text> Names() const;

 private:
  Text path_;
};

// The names of the entries in a folder, sorted.
std::vector<Text> NamesIn(const Text& folder);

Text ReadFile(const Text& path);
void WriteFile(const Text& path, const Text& bytes);
bool Exists(const Text& path);

// Sets the lead bytes for the test and puts the previous ones back afterwards.
class ScopedLeadBytes {
 public:
  explicit ScopedLeadBytes(const LeadByteSet& leadBytes) : saved_(LeadBytes()) {
    SetLeadBytes(leadBytes);
  }
  ~ScopedLeadBytes() { SetLeadBytes(saved_); }
  ScopedLeadBytes(const ScopedLeadBytes&) = delete;
  ScopedLeadBytes& operator=(const ScopedLeadBytes&) = delete;

 private:
  LeadByteSet saved_;
};

// Shows bytes readably in test failure messages: printable ASCII as it is, the rest as \xNN.
std::string Escaped(const Text& bytes);

}  // namespace selvane::testing
