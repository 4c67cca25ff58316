// The file through which a reader reads a converted source: the source's text in the code page,
// converted a piece ahead, on a thread of its own, while the reader reads the piece before.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/platform.h"
#include "text/charset.h"

namespace selvane {

class AnsiEncoder;

// A file read through a SourceDecoder: the converted text of the file `raw` after its first
// `skip` bytes (a byte-order mark), served in the pieces the reader asks for. Its size is the
// raw file's.
std::unique_ptr<platform::InputFile> DecodedFile(std::unique_ptr<platform::InputFile> raw,
                                                 std::size_t skip, SourceCharset from,
                                                 AnsiEncoder& encoder);

}  // namespace selvane
