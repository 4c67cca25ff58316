// What a reader holds of one record: the lines it joins, the values it keeps and the places it
// notes for them. Each is held up to a bound, past which the run ends as a failed allocation ends
// it, so that no record of a source, however large, makes a run take more than a few times the
// bound.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace selvane {

// The most bytes that a reader holds of one record: of a line it uses, of a value, of the values
// of a record.
inline constexpr std::size_t kLargestHeld = std::size_t{64} * 1024 * 1024;

// Raises "ﾒﾓﾘが足りません".
[[noreturn]] void RaiseOutOfMemory();

// Makes sure that what a reader holds, `held` bytes, may grow by `more` bytes: raises the
// out-of-memory error where it would pass kLargestHeld, before anything grows.
inline void HoldMore(std::size_t held, std::size_t more) {
  if (held > kLargestHeld || more > kLargestHeld - held) [[unlikely]]
    RaiseOutOfMemory();
}

// Appends the bytes to a text that a reader holds, as HoldMore allows.
inline void AppendHeld(Text& text, std::string_view bytes) {
  HoldMore(text.size(), bytes.size());
  text.append(bytes);
}

// A line joined from the pieces it comes in (parts of the reader's buffer, the lines that
// continue it), held as AppendHeld holds it until its first kDecidingBytes show that the reader
// has no use for it: its rest is then passed over, so that a line that the reader passes over
// takes no memory, whatever its length. Keeps its memory from one line to the next.
class GatheredLine {
 public:
  // Enough for the name of any property or attribute that a reader takes, and little to hold.
  static constexpr std::size_t kDecidingBytes = 256;

  void Start() {
    text_.clear();
    decided_ = passedOver_ = false;
  }

  // Appends the bytes. The last `unsettled` bytes of the line may still be taken back
  // (PopBack); once kDecidingBytes bytes stand before them, `uses` (a callable taking those first
  // bytes of the line) is asked once whether the reader may use a line that begins so.
  template <typename Uses>
  void Append(std::string_view bytes, std::size_t unsettled, const Uses& uses) {
    if (passedOver_)
      return;
    AppendHeld(text_, bytes);
    if (decided_ || text_.size() - unsettled < kDecidingBytes)
      return;
    decided_ = true;
    passedOver_ = !uses(std::string_view(text_).substr(0, text_.size() - unsettled));
    if (passedOver_)
      text_.clear();
  }

  // Takes back the last byte.
  void PopBack() {
    if (!passedOver_)
      text_.pop_back();
  }

  // Whether the reader has no use for the line: its text is then empty.
  bool passedOver() const { return passedOver_; }
  std::string_view text() const { return text_; }

 private:
  Text text_;
  bool decided_ = false;
  bool passedOver_ = false;
};

}  // namespace selvane
