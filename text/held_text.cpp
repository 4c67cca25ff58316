/*
 * Raises the out-of-memory message as an Error, not as std::bad_alloc.
 */
#include "text/held_text.h"

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {

void RaiseOutOfMemory() {
  throw Error(messages::kOutOfMemory);
}

}  // namespace selvane
