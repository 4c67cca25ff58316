// Finding the texts of a record that an earlier one of it repeats, as a record's addresses are
// kept once each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace selvane {

// Marks each text that an earlier one equals, ASCII letters compared in either case (the second
// bytes of double-byte characters as they are: CompareIgnoringAsciiCase). A few
// texts are compared each with those before it; very many are sorted (equal ones in their
// order), so that no number of them costs a comparison of each with each. Keeps its memory from
// one use to the next.
class RepeatedTexts {
 public:
  // The memory that Find takes for each text, at most.
  static constexpr std::size_t kBytesPerText = sizeof(std::size_t) + sizeof(char);

  // `textAt(i)` gives the i-th of the `count` texts. Repeated(i) then tells about each.
  template <typename TextAt>
  void Find(std::size_t count, const TextAt& textAt) {
    constexpr std::size_t kFewTexts = 8;
    repeated_.resize(count);  // each mark is set below
    if (count <= kFewTexts) {
      for (std::size_t i = 0; i < count; ++i) {
        bool repeated = false;
        for (std::size_t j = 0; j < i && !repeated; ++j)
          repeated = SameIgnoringAsciiCase(textAt(i), textAt(j));
        repeated_[i] = repeated;
      }
      return;
    }
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      order_[i] = i;
    std::sort(order_.begin(), order_.end(), [&textAt](std::size_t a, std::size_t b) {
      const int order = CompareIgnoringAsciiCase(textAt(a), textAt(b));
      return order < 0 || (order == 0 && a < b);
    });
    repeated_[order_[0]] = 0;
    for (std::size_t i = 1; i < count; ++i)
      repeated_[order_[i]] = SameIgnoringAsciiCase(textAt(order_[i - 1]), textAt(order_[i]));
  }

  // Whether an earlier text equals the i-th.
  bool Repeated(std::size_t i) const { return repeated_[i] != 0; }

 private:
  static bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareIgnoringAsciiCase(a, b) == 0;
  }

  std::vector<char> repeated_;  // one byte per text: cheaper to set than bits
  std::vector<std::size_t> order_;
};

}  // namespace selvane
