// A new file written completely beside the file it is to replace, which takes that file's name
// only when it is complete, so that the name always names a complete file.
#pragma once

#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

class ReplacementFile {
 public:
  // Creates the new file beside `target`; raises "ﾌｧｲﾙ %s を作成できません" where it cannot.
  ReplacementFile(platform::FileSystem& files, const Text& target);
  // A file that never took the target's name is removed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Adds the bytes at the end. They are written in large pieces; a failed or short write
  // raises "ｽﾄﾘｰﾑへの書き込みｴﾗｰ".
  void Append(std::string_view bytes);
  // Writes what is left, makes sure every byte is on the disk and closes the file.
  void Finish();

  // Puts the complete file under the target's name. When `backupPath` is not empty, the
  // previous file is kept under it, replacing an older file there once the new one is in place.
  void PutInPlace(const Text& backupPath);

 private:
  void WriteOut(std::string_view bytes);

  platform::FileSystem& files_;
  const Text target_;
  Text path_;
  std::unique_ptr<platform::OutputFile> file_;
  Text pending_;  // appended, not yet written
  bool placed_ = false;
};

}  // namespace selvane
